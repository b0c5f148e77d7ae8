#pragma once

#include "framework/permissions/permission_set.hpp"

#include <span>
#include <string_view>

namespace lumacast {

/// One granted operation of the table and how many (equal) grants it holds.
struct GrantedOperation {
    std::string_view name; // "service.operation"
    int grants;
};

/// The operations the program's pages may call, in the order of the table.
std::span<const GrantedOperation> granted_operations();

/// The program's permission set: every operation of the table granted to the local pages of
/// the windows "operator" and "output", nothing denied, no operation scopes, the file-system
/// service's scope under "fs", and host commands left unchecked.
PermissionSet make_permission_set();

} // namespace lumacast
