#pragma once

#include "framework/calls/authority.hpp"
#include "framework/permissions/permission_set.hpp"

namespace lumacast {

/// Decides page calls by a permission set. A host command from a local page passes unless
/// the set checks host commands; a service operation passes when the set does not deny it
/// and one of its grants matches the page's origin and the calling window or web view.
class PermissionAuthority : public CallAuthority {
  public:
    explicit PermissionAuthority(PermissionSet set);

    Status allow_operation(std::string_view operation, const CallSource& source) const override;
    Status allow_host_command(std::string_view command, const CallSource& source) const override;

    const PermissionSet& set() const { return m_set; }

  private:
    Status decide(std::string_view name, const CallSource& source) const;

    PermissionSet m_set;
};

} // namespace lumacast
