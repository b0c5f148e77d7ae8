#pragma once

#include "framework/values/semver.hpp"

#include <string>
#include <string_view>

namespace lumacast {

/// Who the program is: its names, version and identifier.
struct AppIdentity {
    std::string product_name;
    std::string version_text;
    SemVer version;
    std::string identifier;
    // The package information lives in read-only data of the executable.
    std::string_view description;
    std::string_view authors;
    std::string_view package_name;
    bool operator==(const AppIdentity&) const = default;
};

} // namespace lumacast
