#include "framework/gtk/gdk_displays.hpp"

#include "framework/platform/primary_display.hpp"

#include <X11/Xlib.h>
#include <X11/extensions/Xrandr.h>
#include <gdk/gdkx.h>

// Xlib names its result type with a macro that would hide our own.
#undef Status

#include <algorithm>
#include <cstdint>
#include <string>

namespace lumacast::gtk {

namespace {

// The monitors in GDK's order, which is the system's order of the displays.
std::vector<GdkMonitor*> monitors_of(GdkDisplay* gdk_display) {
    std::vector<GdkMonitor*> monitors;
    int count = gdk_display_get_n_monitors(gdk_display);
    for (int i = 0; i < count; ++i) {
        if (GdkMonitor* monitor = gdk_display_get_monitor(gdk_display, i))
            monitors.push_back(monitor);
    }
    return monitors;
}

// None without RandR, or when no output is primary.
RROutput randr_primary_output(GdkDisplay* gdk_display) {
    if (!GDK_IS_X11_DISPLAY(gdk_display))
        return None;
    ::Display* x_display = GDK_DISPLAY_XDISPLAY(gdk_display);
    int event_base = 0, error_base = 0;
    if (!XRRQueryExtension(x_display, &event_base, &error_base))
        return None;
    gdk_x11_display_error_trap_push(gdk_display);
    RROutput output = XRRGetOutputPrimary(x_display, GDK_ROOT_WINDOW());
    if (gdk_x11_display_error_trap_pop(gdk_display))
        return None;
    return output;
}

class GdkDisplayQueries : public DisplayQueries {
  public:
    Result<std::vector<Display>> displays() override {
        GdkDisplay* gdk_display = gdk_display_get_default();
        if (!gdk_display)
            return Error{"No display connection is open"};
        std::vector<Display> list;
        for (GdkMonitor* monitor : monitors_of(gdk_display))
            list.push_back(display_of(monitor));
        return list;
    }

    Result<std::optional<Display>> primary_display() override {
        GdkDisplay* gdk_display = gdk_display_get_default();
        if (!gdk_display)
            return Error{"No display connection is open"};
        // GDK answers its first monitor when the server names no primary output, so the
        // server is asked itself, and the monitor at (0, 0) stands in only when it names none.
        RROutput primary = randr_primary_output(gdk_display);
        std::vector<Display> list;
        std::optional<std::size_t> named;
        for (GdkMonitor* monitor : monitors_of(gdk_display)) {
            if (!named && primary != None && GDK_IS_X11_MONITOR(monitor) &&
                gdk_x11_monitor_get_output(monitor) == primary)
                named = list.size();
            list.push_back(display_of(monitor));
        }
        return primary_display_of(list, named);
    }
};

} // namespace

std::unique_ptr<DisplayQueries> make_display_queries() {
    return std::make_unique<GdkDisplayQueries>();
}

Display display_of(GdkMonitor* monitor) {
    GdkRectangle area;
    gdk_monitor_get_geometry(monitor, &area);
    int scale = gdk_monitor_get_scale_factor(monitor);
    Display display;
    // On X11 the model is the RandR output name, which is stable and distinct per output.
    if (const char* model = gdk_monitor_get_model(monitor))
        display.name = model;
    display.x = area.x * scale;
    display.y = area.y * scale;
    display.width = static_cast<std::uint32_t>(area.width * scale);
    display.height = static_cast<std::uint32_t>(area.height * scale);
    return display;
}

std::optional<int> monitor_index(GdkDisplay* gdk_display, GdkMonitor* monitor) {
    std::vector<GdkMonitor*> monitors = monitors_of(gdk_display);
    auto found = std::find(monitors.begin(), monitors.end(), monitor);
    if (found == monitors.end())
        return std::nullopt;
    return static_cast<int>(found - monitors.begin());
}

} // namespace lumacast::gtk
