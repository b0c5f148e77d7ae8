#include "framework/gtk/gtk_window_ops.hpp"

#include "framework/platform/focus_shield.hpp"

#include "framework/gtk/gdk_displays.hpp"
#include "framework/gtk/wm_focus.hpp"
#include "framework/gtk/x_window_state.hpp"

#include <algorithm>
#include <cstdint>
#include <functional>
#include <optional>
#include <utility>

namespace lumacast::gtk {

namespace {

// How long an operation waits for the window manager to carry it out. Openbox answers within
// a few milliseconds; the margin is for loaded test machines.
constexpr gint64 settle_limit_us = 2 * G_USEC_PER_SEC;
constexpr gulong poll_interval_us = 2000;

// Polls `done` until it holds or the limit passes. The state is read from the X server with
// round trips rather than by running the main loop, so no other page call or signal handler
// runs in the middle of a placement.
bool wait_for(const std::function<bool()>& done) {
    gint64 deadline = g_get_monotonic_time() + settle_limit_us;
    while (true) {
        if (done())
            return true;
        if (g_get_monotonic_time() >= deadline)
            return false;
        g_usleep(poll_interval_us);
    }
}

class GtkWindowOps : public WindowOps {
  public:
    explicit GtkWindowOps(GtkWindow* window) : m_window(window) {
        g_object_add_weak_pointer(G_OBJECT(m_window), reinterpret_cast<gpointer*>(&m_window));
    }
    ~GtkWindowOps() override {
        if (m_window)
            g_object_remove_weak_pointer(G_OBJECT(m_window), reinterpret_cast<gpointer*>(&m_window));
    }

    Status set_fullscreen(bool on) override {
        if (!m_window)
            return closed();
        if (!on) {
            gtk_window_unfullscreen(m_window);
            return settle_state("_NET_WM_STATE_FULLSCREEN", false, "The window did not leave fullscreen");
        }
        if (!supports("_NET_WM_STATE_FULLSCREEN"))
            return Error{"The window manager cannot make windows fullscreen"};
        // Fullscreen covers the monitor that holds the window's last requested position, so
        // that a window just moved onto a monitor fills exactly that one; a window never moved
        // here is left to the window manager, which takes the monitor the window is on.
        GdkScreen* screen = gtk_window_get_screen(m_window);
        GdkDisplay* display = gdk_screen_get_display(screen);
        std::optional<int> monitor_number;
        if (m_target) {
            int scale = scale_factor();
            GdkMonitor* target =
                gdk_display_get_monitor_at_point(display, m_target->x / scale, m_target->y / scale);
            monitor_number = monitor_index(display, target);
        }
        // Openbox focuses a window as it makes it fullscreen, unless the window refuses the
        // focus; so the window refuses it until the state shows that the window manager has
        // handled the request, and the operator's keys stay where they were.
        m_shield.raise();
        if (monitor_number)
            gtk_window_fullscreen_on_monitor(m_window, screen, *monitor_number);
        else
            gtk_window_fullscreen(m_window);
        Status settled = settle_state("_NET_WM_STATE_FULLSCREEN", true,
                                      "The window manager did not make the window fullscreen");
        m_shield.lift();
        return settled;
    }

    Status set_decorations(bool on) override {
        if (!m_window)
            return closed();
        gtk_window_set_decorated(m_window, on);
        // The window manager frames or unframes the window in its own time; waiting for its
        // frame extents keeps a following move from being measured against the old frame.
        if (GdkWindow* window = mapped_window()) {
            XWindowState state(window);
            wait_for([&] {
                std::array<long, 4> extents = state.frame_extents();
                bool framed = extents[0] || extents[1] || extents[2] || extents[3];
                return framed == on;
            });
        }
        return success();
    }

    Status set_always_on_top(bool on) override {
        if (!m_window)
            return closed();
        if (on && !supports("_NET_WM_STATE_ABOVE"))
            return Error{"The window manager cannot keep windows on top"};
        gtk_window_set_keep_above(m_window, on);
        return settle_state("_NET_WM_STATE_ABOVE", on,
                            on ? "The window manager did not keep the window on top"
                               : "The window manager kept the window on top");
    }

    Status move_to(std::int32_t x, std::int32_t y) override {
        if (!m_window)
            return closed();
        m_target = Point{x, y};
        int scale = scale_factor();
        int logical_x = x / scale, logical_y = y / scale;
        gtk_window_move(m_window, logical_x, logical_y);
        if (GdkWindow* window = mapped_window()) {
            // The window manager may keep a window from where it was asked to go; that is its
            // policy, not a failure, so the wait ends either way.
            XWindowState state(window);
            wait_for([&] { return state.frame_origin() == Point{logical_x * scale, logical_y * scale}; });
        }
        return success();
    }

    Status resize_to(std::uint32_t width, std::uint32_t height) override {
        if (!m_window)
            return closed();
        int scale = scale_factor();
        int logical_width = std::max(1, static_cast<int>(width / static_cast<std::uint32_t>(scale)));
        int logical_height = std::max(1, static_cast<int>(height / static_cast<std::uint32_t>(scale)));
        gtk_window_resize(m_window, logical_width, logical_height);
        if (GdkWindow* window = mapped_window()) {
            // GTK sends a mapped window's new size at its next layout pass; the request is made
            // here at once so that it lands before the next operation.
            gdk_window_resize(window, logical_width, logical_height);
            XWindowState state(window);
            wait_for([&] {
                std::optional<GdkRectangle> client = state.client_area();
                return client && client->width == logical_width * scale &&
                       client->height == logical_height * scale;
            });
        }
        return success();
    }

    Status show() override {
        if (!m_window)
            return closed();
        // A window already on screen (a minimised one included) stays as it is; only a
        // window that GTK maps here is waited for.
        bool was_mapped = gtk_widget_get_mapped(GTK_WIDGET(m_window));
        gtk_widget_show(GTK_WIDGET(m_window));
        if (was_mapped)
            return success();
        GdkWindow* window = mapped_window();
        if (!window)
            return Error{"The window could not be shown"};
        XWindowState state(window);
        if (!wait_for([&] { return state.mapped(); }))
            return Error{"The window manager did not show the window"};
        return success();
    }

  private:
    static Error closed() { return Error{"The window has been closed"}; }

    int scale_factor() const { return std::max(1, gtk_widget_get_scale_factor(GTK_WIDGET(m_window))); }

    // The window's X window once it is on screen; before that, GTK keeps the requests and
    // applies them when it maps the window.
    GdkWindow* mapped_window() const {
        if (!gtk_widget_get_mapped(GTK_WIDGET(m_window)))
            return nullptr;
        GdkWindow* window = gtk_widget_get_window(GTK_WIDGET(m_window));
        if (!window || !GDK_IS_X11_WINDOW(window))
            return nullptr;
        return window;
    }

    bool supports(const char* hint) const {
        GdkScreen* screen = gtk_window_get_screen(m_window);
        return GDK_IS_X11_SCREEN(screen) &&
               gdk_x11_screen_supports_net_wm_hint(screen, gdk_atom_intern(hint, FALSE));
    }

    // Waits until the window manager has set or cleared one `_NET_WM_STATE` flag. An unmapped
    // window carries the flag into its first map, and a window manager that does not know
    // the flag never sets it, so neither is waited for.
    Status settle_state(const char* state_name, bool on, const char* failure) {
        GdkWindow* window = mapped_window();
        if (!window || !supports(state_name))
            return success();
        XWindowState state(window);
        if (!wait_for([&] { return state.has_state(state_name) == on; }))
            return Error{failure};
        return success();
    }

    GtkWindow* m_window;           // cleared by GObject when the window goes
    std::optional<Point> m_target; // the last position asked for
    GtkFocusControl m_focus{m_window};
    FocusShield m_shield{m_focus};
};

} // namespace

std::unique_ptr<WindowOps> make_window_ops(GtkWindow* window) {
    return std::make_unique<GtkWindowOps>(window);
}

} // namespace lumacast::gtk
