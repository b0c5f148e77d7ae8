#pragma once

#include "embedded_content.hpp"
#include "permissions/permission_set.hpp"

#include <nlohmann/json.hpp>

#include <array>
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace lumacast {

struct SemVer {
    std::uint64_t major = 0;
    std::uint64_t minor = 0;
    std::uint64_t patch = 0;
    std::string pre_release;
    std::string build;
    bool operator==(const SemVer&) const = default;
};

struct AppIdentity {
    std::string product_name;
    std::string version_text;
    SemVer version;
    std::string identifier;
    std::string_view description;
    std::string_view authors;
    std::string_view package_name;
    bool operator==(const AppIdentity&) const = default;
};

struct Rgba {
    std::uint8_t red = 0, green = 0, blue = 0, alpha = 255;
    bool operator==(const Rgba&) const = default;
};

/// One window of the configuration. Sizes are logical pixels.
/// The remaining fields of the definition are declared by the configuration's owner.
struct WindowDefinition {
    std::string label;
    bool create = true;
    std::string url; // a path inside the embedded content, or an absolute web address
    double width = 800;
    double height = 600;
    std::optional<double> min_width;
    std::optional<double> min_height;
    bool resizable = true;
    std::string title;
    bool focus = true;
    bool visible = true;
    bool decorations = true;
    bool always_on_top = false;
    bool skip_taskbar = false;
    std::optional<Rgba> background_color;
    bool operator==(const WindowDefinition&) const = default;
};

struct SecuritySettings {
    std::vector<std::string> local_file_scope; // allowed patterns of the local-file scheme
    bool operator==(const SecuritySettings&) const = default;
};

struct BuildSettings {
    std::optional<std::string> dev_url;
    std::optional<std::string> dist_dir;
    std::vector<std::string> icon_files;
    bool operator==(const BuildSettings&) const = default;
};

/// Options of a host service, by the service's name.
using ServiceOptions = std::map<std::string, nlohmann::json>;

struct Icon {
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    std::span<const std::uint8_t> rgba; // read-only pixels of the executable
    bool operator==(const Icon& other) const {
        return width == other.width && height == other.height &&
               std::equal(rgba.begin(), rgba.end(), other.rgba.begin(), other.rgba.end());
    }
};

/// Everything fixed at build time, handed whole to the application builder.
struct AppContext {
    AppIdentity identity;
    std::vector<WindowDefinition> windows;
    SecuritySettings security;
    BuildSettings build;
    ServiceOptions service_options;
    Icon default_icon;
    PermissionSet permissions;
    std::unique_ptr<EmbeddedContent> content;
};

} // namespace lumacast
