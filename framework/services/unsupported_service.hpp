#pragma once

#include "framework/calls/service.hpp"
#include "framework/permissions/permission_set.hpp"

#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace lumacast {

/// A service the permission set grants but this platform layer does not offer (menus, tray
/// icons, images…): every operation answers that it is not supported, so a granted call
/// fails plainly instead of reaching the host's own commands.
class UnsupportedService : public Service {
  public:
    explicit UnsupportedService(std::string name) : m_name(std::move(name)) {}

    std::string_view name() const override { return m_name; }
    void call(std::string_view operation, CommandCall& call) override;

  private:
    std::string m_name;
};

/// One `UnsupportedService` for each service that `set` grants operations of and that is not
/// among `served`, in the order of the set.
std::vector<std::unique_ptr<Service>> unsupported_services(const PermissionSet& set,
                                                           const std::vector<std::string_view>& served);

} // namespace lumacast
