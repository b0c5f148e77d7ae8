#include "on_display_removed.hpp"

#include "src/place_output_window.hpp"

#include <optional>
#include <string>

namespace lumacast {

bool held_output(const Display& removed, const WindowOps& output) {
    std::optional<Point> placed = output.last_move();
    return placed && holds(removed, *placed);
}

void on_display_removed(AppHandle& app, const Display& removed) {
    WindowOps* output = app.find_window("output");
    if (!output || !held_output(removed, *output))
        return;
    // The window manager has moved a fullscreen output that stood on the display onto one that
    // is left, still fullscreen and on top, where it hides the console. A page's placement made
    // meanwhile has already moved it off the display, and then this one is not made.
    (void)place_output_window(app, std::nullopt);
}

} // namespace lumacast
