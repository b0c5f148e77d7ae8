#include "gtk_platform.hpp"

#include "framework/focus_shield.hpp"
#include "framework/primary_display.hpp"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/extensions/Xrandr.h>
#include <gdk/gdkx.h>

// Xlib names its result type with a macro that would hide our own.
#undef Status

#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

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

// GDK ends the program on an X error that nobody expects; a window that the server has already
// dropped must not do that, so every query of ours runs inside a trap.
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

// What the X server currently holds for a top-level window, read afresh on every call.
class XWindowState {
  public:
    XWindowState(GdkWindow* window)
        : m_display(GDK_WINDOW_XDISPLAY(window)), m_window(GDK_WINDOW_XID(window)),
          m_gdk_display(gdk_window_get_display(window)) {}

    bool mapped() const {
        XWindowAttributes attributes;
        ErrorTrap trap(m_gdk_display);
        if (!XGetWindowAttributes(m_display, m_window, &attributes))
            return false;
        return attributes.map_state == IsViewable;
    }

    bool has_state(const char* state_name) const {
        Atom wanted = gdk_x11_get_xatom_by_name_for_display(m_gdk_display, state_name);
        std::vector<long> states = cardinals("_NET_WM_STATE", XA_ATOM);
        for (long state : states) {
            if (static_cast<Atom>(state) == wanted)
                return true;
        }
        return false;
    }

    /// Left, right, top, bottom; all zero when the window manager draws no frame.
    std::array<long, 4> frame_extents() const {
        std::vector<long> values = cardinals("_NET_FRAME_EXTENTS", XA_CARDINAL);
        std::array<long, 4> extents{};
        for (std::size_t i = 0; i < 4 && i < values.size(); ++i)
            extents[i] = values[i];
        return extents;
    }

    /// The client area: its top-left corner on the root window and its size.
    std::optional<GdkRectangle> client_area() const {
        Window root = 0, child = 0;
        int x = 0, y = 0;
        unsigned int width = 0, height = 0, border = 0, depth = 0;
        ErrorTrap trap(m_gdk_display);
        if (!XGetGeometry(m_display, m_window, &root, &x, &y, &width, &height, &border, &depth))
            return std::nullopt;
        if (!XTranslateCoordinates(m_display, m_window, root, 0, 0, &x, &y, &child))
            return std::nullopt;
        return GdkRectangle{x, y, static_cast<int>(width), static_cast<int>(height)};
    }

    /// The top-left corner of the frame (of the client area when there is none).
    std::optional<std::pair<int, int>> frame_origin() const {
        std::optional<GdkRectangle> client = client_area();
        if (!client)
            return std::nullopt;
        std::array<long, 4> extents = frame_extents();
        return std::pair<int, int>{client->x - static_cast<int>(extents[0]),
                                   client->y - static_cast<int>(extents[2])};
    }

  private:
    std::vector<long> cardinals(const char* property_name, Atom type) const {
        Atom property = gdk_x11_get_xatom_by_name_for_display(m_gdk_display, property_name);
        Atom actual_type = 0;
        int actual_format = 0;
        unsigned long count = 0, remaining = 0;
        unsigned char* data = nullptr;
        std::vector<long> values;
        int status = 0;
        {
            ErrorTrap trap(m_gdk_display);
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

    ::Display* m_display;
    Window m_window;
    GdkDisplay* m_gdk_display;
};

// The focus as the X server holds it: a window holds it when the server's focus is the window
// or one inside it (GDK focuses a child of the top-level window).
class GtkFocusControl : public FocusControl {
  public:
    explicit GtkFocusControl(GtkWindow*& window) : m_window(window) {}

    bool accepts_focus() const override { return m_window && gtk_window_get_accept_focus(m_window); }

    bool holds_focus() const override {
        GdkWindow* window = m_window ? gtk_widget_get_window(GTK_WIDGET(m_window)) : nullptr;
        if (!window || !GDK_IS_X11_WINDOW(window))
            return false;
        ::Display* x_display = GDK_WINDOW_XDISPLAY(window);
        ErrorTrap trap(gdk_window_get_display(window));
        Window focus = None;
        int revert = 0;
        XGetInputFocus(x_display, &focus, &revert);
        Window own = GDK_WINDOW_XID(window);
        while (focus != None && focus != PointerRoot) {
            if (focus == own)
                return true;
            Window root = None, parent = None;
            Window* children = nullptr;
            unsigned int count = 0;
            if (!XQueryTree(x_display, focus, &root, &parent, &children, &count))
                return false;
            if (children)
                XFree(children);
            if (focus == root)
                return false;
            focus = parent;
        }
        return false;
    }

    // A window refuses the focus only when it neither takes input (the WM_HINTS input field,
    // which GDK writes) nor offers WM_TAKE_FOCUS: a window manager sends that message to a
    // window that offers it, and GDK answers it later from the main loop by taking the focus
    // if the window accepts it then. So the offer is withdrawn with the input hint and made
    // again with it. Both are properties, which the window manager reads before any request
    // made after them.
    void set_accepts_focus(bool on) override {
        if (!m_window)
            return;
        gtk_window_set_accept_focus(m_window, on);
        GdkWindow* window = gtk_widget_get_window(GTK_WIDGET(m_window));
        if (!window || !GDK_IS_X11_WINDOW(window))
            return;
        ::Display* x_display = GDK_WINDOW_XDISPLAY(window);
        Window xid = GDK_WINDOW_XID(window);
        Atom take_focus = gdk_x11_get_xatom_by_name_for_display(gdk_window_get_display(window), "WM_TAKE_FOCUS");
        ErrorTrap trap(gdk_window_get_display(window));
        Atom* protocols = nullptr;
        int count = 0;
        // GDK wrote the list when it made the window; without it there is nothing to change.
        if (!XGetWMProtocols(x_display, xid, &protocols, &count))
            return;
        std::vector<Atom> kept;
        for (int i = 0; i < count; ++i) {
            if (protocols[i] != take_focus)
                kept.push_back(protocols[i]);
        }
        XFree(protocols);
        bool offered = static_cast<int>(kept.size()) != count;
        if (!on && offered) {
            m_withdrew_take_focus = true;
            XSetWMProtocols(x_display, xid, kept.data(), static_cast<int>(kept.size()));
        } else if (on && m_withdrew_take_focus) {
            m_withdrew_take_focus = false;
            if (!offered)
                kept.push_back(take_focus);
            XSetWMProtocols(x_display, xid, kept.data(), static_cast<int>(kept.size()));
        }
        XFlush(x_display);
    }

  private:
    GtkWindow*& m_window;
    bool m_withdrew_take_focus = false;
};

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
        int monitor_number = -1;
        if (m_target) {
            int scale = scale_factor();
            GdkMonitor* target =
                gdk_display_get_monitor_at_point(display, m_target->first / scale, m_target->second / scale);
            monitor_number = monitor_index(display, target);
        }
        // Openbox focuses a window as it makes it fullscreen, unless the window refuses the
        // focus; so the window refuses it until the state shows that the window manager has
        // handled the request, and the operator's keys stay where they were.
        m_shield.raise();
        if (monitor_number >= 0)
            gtk_window_fullscreen_on_monitor(m_window, screen, monitor_number);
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
        m_target = {x, y};
        int scale = scale_factor();
        int logical_x = x / scale, logical_y = y / scale;
        gtk_window_move(m_window, logical_x, logical_y);
        if (GdkWindow* window = mapped_window()) {
            // The window manager may keep a window from where it was asked to go; that is its
            // policy, not a failure, so the wait ends either way.
            XWindowState state(window);
            wait_for([&] {
                std::optional<std::pair<int, int>> origin = state.frame_origin();
                return origin && origin->first == logical_x * scale && origin->second == logical_y * scale;
            });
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

    static int monitor_index(GdkDisplay* display, GdkMonitor* monitor) {
        int count = gdk_display_get_n_monitors(display);
        for (int i = 0; i < count; ++i) {
            if (gdk_display_get_monitor(display, i) == monitor)
                return i;
        }
        return -1;
    }

    GtkWindow* m_window;                                           // cleared by GObject when the window goes
    std::optional<std::pair<std::int32_t, std::int32_t>> m_target; // the last position asked for
    GtkFocusControl m_focus{m_window};
    FocusShield m_shield{m_focus};
};

} // namespace

std::unique_ptr<WindowOps> make_window_ops(GtkWindow* window) {
    return std::make_unique<GtkWindowOps>(window);
}

std::unique_ptr<DisplayQueries> make_display_queries() {
    return std::make_unique<GdkDisplayQueries>();
}

} // namespace lumacast::gtk
