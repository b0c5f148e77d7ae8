#include "framework/gtk/wm_focus.hpp"

#include "framework/gtk/x_window_state.hpp"

#include <vector>

namespace lumacast::gtk {

bool GtkFocusControl::accepts_focus() const {
    return m_window && gtk_window_get_accept_focus(m_window);
}

bool GtkFocusControl::holds_focus() const {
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
void GtkFocusControl::set_accepts_focus(bool on) {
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

} // namespace lumacast::gtk
