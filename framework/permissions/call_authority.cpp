/*
 * Builds the pages' call authority as a PermissionAuthority over the context's permission set.
 */
#include "framework/permissions/call_authority.hpp"

#include "framework/permissions/permission_authority.hpp"

namespace lumacast {

std::unique_ptr<CallAuthority> make_call_authority(const AppContext& context) {
    return std::make_unique<PermissionAuthority>(context.permissions);
}

} // namespace lumacast
