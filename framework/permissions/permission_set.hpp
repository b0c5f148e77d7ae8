#pragma once

#include <optional>
#include <string>
#include <vector>

namespace lumacast {

// The permission set types; the permission authority's owner fills these out.
struct PermissionSet {
    bool operator==(const PermissionSet&) const = default;
};

} // namespace lumacast
