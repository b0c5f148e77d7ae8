#include "src/place_output_window.hpp"

#include "src/list_displays.hpp"

#include <vector>

namespace lumacast {

namespace {

const Display* find_by_name(const std::vector<Display>& displays, const std::string& name) {
    for (const Display& display : displays) {
        if (display.name && *display.name == name)
            return &display;
    }
    return nullptr;
}

// The automatic choice: the first display known to be another than the primary one, else the
// first display.
const Display& automatic_target(const std::vector<Display>& displays,
                                const std::optional<std::string>& primary_name) {
    if (primary_name) {
        for (const Display& display : displays) {
            if (display.name && *display.name != *primary_name)
                return display;
        }
    }
    return displays.front();
}

// How far the window is set in from the display's edge along one axis; no offset where the
// display is not larger than the window.
std::uint32_t centring_offset(std::uint32_t display_extent, std::uint32_t window_extent) {
    return display_extent > window_extent ? (display_extent - window_extent) / 2 : 0;
}

Status make_fullscreen(WindowOps& window, const Display& target) {
    if (Status status = window.set_decorations(false); !status)
        return status;
    if (Status status = window.set_always_on_top(true); !status)
        return status;
    if (Status status = window.move_to(target.x, target.y); !status)
        return status;
    if (Status status = window.resize_to(target.width, target.height); !status)
        return status;
    if (Status status = window.set_fullscreen(true); !status)
        return status;
    return window.show();
}

Status make_windowed(WindowOps& window, const Display& target) {
    if (Status status = window.set_decorations(true); !status)
        return status;
    if (Status status = window.set_always_on_top(false); !status)
        return status;
    // The offsets are added in 32-bit arithmetic, as the coordinates are kept; a display at the
    // far edge of the coordinate space wraps rather than overflowing.
    auto x = static_cast<std::int32_t>(static_cast<std::uint32_t>(target.x) +
                                       centring_offset(target.width, windowed_width));
    auto y = static_cast<std::int32_t>(static_cast<std::uint32_t>(target.y) +
                                       centring_offset(target.height, windowed_height));
    if (Status status = window.move_to(x, y); !status)
        return status;
    if (Status status = window.resize_to(windowed_width, windowed_height); !status)
        return status;
    return window.show();
}

} // namespace

Result<PlaceInfo> place_output_window(AppHandle& app, std::optional<std::string> display_name,
                                      PlacementRecord& record) {
    WindowOps* window = app.find_window("output");
    if (!window)
        return Error{"Output window not found"};

    Result<DisplaySnapshot> snapshot = query_displays(app.display_queries());
    if (!snapshot)
        return snapshot.error();
    const std::vector<Display>& displays = snapshot->displays;
    const std::optional<std::string>& primary_name = snapshot->primary_name;

    if (displays.empty())
        return Error{"No monitors found"};

    const Display* target = nullptr;
    if (display_name) {
        target = find_by_name(displays, *display_name);
        if (!target)
            return Error{"Target monitor not found"};
    } else {
        target = &automatic_target(displays, primary_name);
    }

    bool fullscreen = displays.size() >= 2 && primary_name && target->name && *target->name != *primary_name;

    // A window left fullscreen by an earlier placement must come out of it before it can be
    // moved; a window that was not fullscreen may refuse, which changes nothing.
    (void)window->set_fullscreen(false);
    Status placed = fullscreen ? make_fullscreen(*window, *target) : make_windowed(*window, *target);
    if (!placed)
        return placed.error();
    record.display_name = target->name;

    PlaceInfo info;
    info.display_name = shown_name(*target);
    info.is_fullscreen = fullscreen;
    info.single_display_fallback = displays.size() == 1;
    info.x = target->x;
    info.y = target->y;
    info.width = target->width;
    info.height = target->height;
    return info;
}

} // namespace lumacast
