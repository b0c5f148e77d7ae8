#pragma once

#include <X11/Xlib.h>
#include <gdk/gdkx.h>

// Xlib names its result type with a macro that would hide our own.
#undef Status

#include "framework/platform/platform.hpp"

#include <array>
#include <optional>
#include <vector>

namespace lumacast::gtk {

/// GDK ends the program on an X error that nobody expects; a window that the server has already
/// dropped must not do that, so every query of ours runs inside a trap.
class ErrorTrap {
  public:
    explicit ErrorTrap(GdkDisplay* display) : m_display(display) {
        gdk_x11_display_error_trap_push(m_display);
    }
    ~ErrorTrap() { gdk_x11_display_error_trap_pop_ignored(m_display); }
    ErrorTrap(const ErrorTrap&) = delete;
    ErrorTrap& operator=(const ErrorTrap&) = delete;

  private:
    GdkDisplay* m_display;
};

/// What the X server currently holds for a top-level window, read afresh on every call.
class XWindowState {
  public:
    explicit XWindowState(GdkWindow* window);

    bool mapped() const;
    /// Whether `_NET_WM_STATE` holds the atom of this name.
    bool has_state(const char* state_name) const;
    /// Left, right, top, bottom; all zero when the window manager draws no frame.
    std::array<long, 4> frame_extents() const;
    /// The client area: its top-left corner on the root window and its size.
    std::optional<GdkRectangle> client_area() const;
    /// The top-left corner of the frame (of the client area when there is none).
    std::optional<Point> frame_origin() const;

  private:
    std::vector<long> cardinals(const char* property_name, Atom type) const;

    ::Display* m_display;
    Window m_window;
    GdkDisplay* m_gdk_display;
};

} // namespace lumacast::gtk
