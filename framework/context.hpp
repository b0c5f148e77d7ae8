#pragma once

#include "embedded_content.hpp"
#include "permissions/permission_set.hpp"
#include "semver.hpp"
#include "url.hpp"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <array>
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace lumacast {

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

/// A colour, stored red, green, blue, alpha.
struct Rgba {
    std::uint8_t red = 0, green = 0, blue = 0, alpha = 255;
    bool operator==(const Rgba&) const = default;
};

/// A position in logical pixels.
struct LogicalPosition {
    double x = 0;
    double y = 0;
    bool operator==(const LogicalPosition&) const = default;
};

/// Keeping a window inside the work area of its display.
struct PreventOverflow {
    enum class Mode { Off, On, Margin };
    Mode mode = Mode::Off;
    // The margin, used only in `Mode::Margin`.
    std::uint32_t margin_width = 0;
    std::uint32_t margin_height = 0;
    bool operator==(const PreventOverflow&) const = default;
};

enum class WindowTheme { Light, Dark };
enum class TitleBarStyle { Visible, Transparent, Overlay };
enum class BackgroundThrottling { Disabled, Suspend, Throttle };
enum class ScrollBarStyle { Default, FluentOverlay };

/// Visual effects behind a window. No window of this program asks for any, and the
/// windowing layer offers none, so the record has no members of its own.
struct WindowEffects {
    bool operator==(const WindowEffects&) const = default;
};

/// One window of the configuration, its fields in their declared order. The default member
/// values are the values a definition takes when it leaves a field out. Sizes and positions
/// are logical pixels; an absent optional leaves the matter to the system.
struct WindowDefinition {
    std::string label;
    bool create = true;
    std::string url; // a path inside the embedded content, or an absolute web address
    std::optional<std::string> user_agent;
    bool drag_drop = true;
    bool center = false;
    std::optional<double> x;
    std::optional<double> y;
    double width = 800;
    double height = 600;
    std::optional<double> min_width;
    std::optional<double> min_height;
    std::optional<double> max_width;
    std::optional<double> max_height;
    std::optional<PreventOverflow> prevent_overflow;
    bool resizable = true;
    bool maximizable = true;
    bool minimizable = true;
    bool closable = true;
    std::string title;
    bool fullscreen = false;
    bool focus = true;
    bool focusable = true;
    bool transparent = false;
    bool maximized = false;
    bool visible = true;
    bool decorations = true;
    bool always_on_bottom = false;
    bool always_on_top = false;
    bool visible_on_all_workspaces = false;
    bool content_protected = false;
    bool skip_taskbar = false;
    std::optional<std::string> window_class;
    std::optional<WindowTheme> theme;
    TitleBarStyle title_bar_style = TitleBarStyle::Visible;
    std::optional<LogicalPosition> title_buttons_position;
    bool hidden_title = false;
    bool accept_first_mouse = false;
    std::optional<std::string> tabbing_identifier;
    std::optional<std::string> browser_args;
    bool shadow = true;
    std::optional<WindowEffects> window_effects;
    bool incognito = false;
    std::optional<std::string> parent;
    std::optional<Url> proxy_url;
    bool zoom_hotkeys = false;
    bool browser_extensions = false;
    bool use_https_scheme = false;
    std::optional<bool> devtools;
    std::optional<Rgba> background_color;
    std::optional<BackgroundThrottling> background_throttling;
    bool javascript_disabled = false;
    bool link_previews = true;
    bool hide_input_accessory_view = false;
    std::optional<std::string> data_directory;
    std::optional<std::array<std::uint8_t, 16>> data_store_identifier;
    ScrollBarStyle scroll_bar_style = ScrollBarStyle::Default;
    std::optional<std::string> activity_name;
    std::optional<std::string> created_by_activity_name;
    std::optional<std::string> requested_by_scene_identifier;
    bool autofill = true;
    bool operator==(const WindowDefinition&) const = default;
};

/// A content-security policy: one policy text, or sources by directive name.
using ContentSecurityPolicy = std::variant<std::string, std::map<std::string, std::vector<std::string>>>;

/// How openly the host treats its pages.
struct SecuritySettings {
    std::optional<ContentSecurityPolicy> csp;                  // absent: the pages are served without one
    std::optional<ContentSecurityPolicy> dev_csp;              // the same while developing
    std::optional<std::map<std::string, std::string>> headers; // extra headers of the host's pages
    std::vector<nlohmann::json> capabilities; // grants written here; every grant is in the permission set
    // Stops the host from adding its own sources to a policy: off, on, or for these directives.
    std::variant<bool, std::vector<std::string>> keep_csp_unmodified = false;
    std::vector<std::string> local_file_scope; // allowed patterns of the local-file scheme
    std::optional<std::string> isolation_dir;  // absent: pages talk to the host directly
    bool freeze_prototype = false;
    bool operator==(const SecuritySettings&) const = default;
};

/// How the pages are built and packaged.
struct BuildSettings {
    std::optional<Url> dev_url;          // the development server
    std::optional<std::string> dist_dir; // the built pages, relative to the configuration
    std::vector<std::string> icon_files; // the packaging icons, relative to the configuration
    bool operator==(const BuildSettings&) const = default;
};

/// Options of a host service, by the service's name.
using ServiceOptions = std::map<std::string, nlohmann::json>;

/// An RGBA image, rows from the top down, four bytes a pixel.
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
    std::vector<WindowDefinition> windows; // in creation order
    SecuritySettings security;
    BuildSettings build;
    ServiceOptions service_options;
    Icon default_icon;
    PermissionSet permissions;
    std::unique_ptr<EmbeddedContent> content;
};

} // namespace lumacast
