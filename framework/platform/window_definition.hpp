#pragma once

#include "framework/values/url.hpp"

#include <array>
#include <cstdint>
#include <optional>
#include <string>

namespace lumacast {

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
    /// Off, the web view paints its layers itself instead of compositing them through the
    /// graphics stack: less memory and a sooner first paint for a page where little moves.
    bool accelerated_compositing = true;
    bool operator==(const WindowDefinition&) const = default;
};

} // namespace lumacast
