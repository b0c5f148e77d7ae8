#include "src/on_display_removed.hpp"

#include "src/place_output_window.hpp"

#include <optional>
#include <string>

namespace lumacast {

namespace {

// Whether the display that went away held the output window: the window was last moved to a
// point on it. The host's own last move counts, not where the window manager put the window
// when the display went, nor where the user dragged a framed window since.
bool held_output(const Display& removed, const WindowOps& output) {
    std::optional<Point> placed = output.last_move();
    return placed && holds(removed, *placed);
}

} // namespace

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
