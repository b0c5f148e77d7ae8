#pragma once

#include "framework/values/url.hpp"

#include <optional>
#include <string>
#include <vector>

namespace lumacast {

/// How the pages are built and packaged.
struct BuildSettings {
    std::optional<Url> dev_url;          // the development server
    std::optional<std::string> dist_dir; // the built pages, relative to the configuration
    std::vector<std::string> icon_files; // the packaging icons, relative to the configuration
    bool operator==(const BuildSettings&) const = default;
};

} // namespace lumacast
