/*
 * Reads a top-level window's state from the X server afresh on each call, each query inside an
 * ErrorTrap so that a window the server has already dropped yields false, an empty list or nullopt
 * rather than an X error. has_state and frame_extents both read properties through cardinals,
 * which returns format-32 items as longs. frame_origin steps back from client_area by the left and
 * top frame extents.
 */
#include "framework/gtk/x_window_state.hpp"

#include <X11/Xatom.h>

namespace lumacast::gtk {

XWindowState::XWindowState(GdkWindow* window)
    : m_display(GDK_WINDOW_XDISPLAY(window)), m_window(GDK_WINDOW_XID(window)),
      m_gdk_display(gdk_window_get_display(window)) {}

bool XWindowState::mapped() const {
    XWindowAttributes attributes;
    ErrorTrap trap(m_gdk_display);
    if (!XGetWindowAttributes(m_display, m_window, &attributes))
        return false;
    // A window that is mapped but has an unmapped ancestor reports IsUnviewable, so it counts as
    // not mapped here.
    return attributes.map_state == IsViewable;
}

bool XWindowState::has_state(const char* state_name) const {
    Atom wanted = gdk_x11_get_xatom_by_name_for_display(m_gdk_display, state_name);
    std::vector<long> states = cardinals("_NET_WM_STATE", XA_ATOM);
    for (long state : states) {
        if (static_cast<Atom>(state) == wanted)
            return true;
    }
    return false;
}

std::array<long, 4> XWindowState::frame_extents() const {
    std::vector<long> values = cardinals("_NET_FRAME_EXTENTS", XA_CARDINAL);
    std::array<long, 4> extents{};
    // A missing or short property leaves the remaining sides at zero: two values give {left,
    // right, 0, 0}.
    for (std::size_t i = 0; i < 4 && i < values.size(); ++i)
        extents[i] = values[i];
    return extents;
}

std::optional<GdkRectangle> XWindowState::client_area() const {
    Window root = 0, child = 0;
    int x = 0, y = 0;
    unsigned int width = 0, height = 0, border = 0, depth = 0;
    ErrorTrap trap(m_gdk_display);
    if (!XGetGeometry(m_display, m_window, &root, &x, &y, &width, &height, &border, &depth))
        return std::nullopt;
    // XGetGeometry's x and y are relative to the parent, which may be a window manager's frame, so
    // the origin is translated to the root instead.
    if (!XTranslateCoordinates(m_display, m_window, root, 0, 0, &x, &y, &child))
        return std::nullopt;
    return GdkRectangle{x, y, static_cast<int>(width), static_cast<int>(height)};
}

std::optional<Point> XWindowState::frame_origin() const {
    std::optional<GdkRectangle> client = client_area();
    if (!client)
        return std::nullopt;
    std::array<long, 4> extents = frame_extents();
    // Index 0 is the left extent and index 2 the top: a client area at (100, 200) with extents {4,
    // 4, 28, 4} gives a frame origin of (96, 172).
    return Point{client->x - static_cast<std::int32_t>(extents[0]),
                 client->y - static_cast<std::int32_t>(extents[2])};
}

std::vector<long> XWindowState::cardinals(const char* property_name, Atom type) const {
    Atom property = gdk_x11_get_xatom_by_name_for_display(m_gdk_display, property_name);
    Atom actual_type = 0;
    int actual_format = 0;
    unsigned long count = 0, remaining = 0;
    unsigned char* data = nullptr;
    std::vector<long> values;
    int status = 0;
    {
        ErrorTrap trap(m_gdk_display);
        // At most 64 longs are asked for, so a longer property is cut there; a missing property
        // has format 0 and leaves the list empty.
        status = XGetWindowProperty(m_display, m_window, property, 0, 64, False, type, &actual_type,
                                    &actual_format, &count, &remaining, &data);
    }
    if (status == Success && data && actual_format == 32) {
        // Xlib hands format-32 properties back as longs.
        auto* longs = reinterpret_cast<long*>(data);
        values.assign(longs, longs + count);
    }
    if (data)
        XFree(data);
    return values;
}

} // namespace lumacast::gtk
