#include "config/window_definitions.hpp"

#include "config/identity.hpp"

namespace lumacast {

namespace {

WindowDefinition operator_window() {
    WindowDefinition window;
    window.label = "operator";
    window.url = "index.html";
    // The title is the product name, held here as a copy of its own.
    window.title = std::string(product_name);
    window.width = 1280;
    window.height = 800;
    // The console's two fixed-width sidebars need this much room beside its centre.
    window.min_width = 960;
    window.min_height = 600;
    // The console is panels, text and small tiles: painted by its web process, it draws
    // sooner after start-up and holds far less memory than through the compositor, which
    // stays for the output's full-screen fades and videos where a GPU draws them.
    window.accelerated_compositing = false;
    return window;
}

WindowDefinition output_window() {
    WindowDefinition window;
    window.label = "output";
    window.url = "output.html";
    window.title = "Lumacast Output";
    window.width = 960;
    window.height = 540;
    window.decorations = false;
    window.always_on_top = true;
    window.skip_taskbar = true;
    // The console, made first, keeps the focus at start-up; the operator can still click the
    // output to focus it, e.g. to close it with the window manager's close key.
    window.focus = false;
    // Black shows before the page draws, so the projection never flashes white.
    window.background_color = Rgba{0, 0, 0, 255};
    return window;
}

} // namespace

std::vector<WindowDefinition> make_window_definitions() {
    std::vector<WindowDefinition> windows;
    windows.reserve(2);
    windows.push_back(operator_window());
    windows.push_back(output_window());
    return windows;
}

} // namespace lumacast
