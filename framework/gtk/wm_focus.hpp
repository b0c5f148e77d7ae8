#pragma once

#include "framework/platform/focus_shield.hpp"

#include <gtk/gtk.h>

namespace lumacast::gtk {

/// The focus as the X server holds it: a window holds it when the server's focus is the window
/// or one inside it (GDK focuses a child of the top-level window). It refuses the focus through
/// the window manager's protocols: the WM_HINTS input field and the WM_TAKE_FOCUS offer.
class GtkFocusControl : public FocusControl {
  public:
    /// Follows `window` by reference, so that a window cleared by GObject when it goes is seen
    /// as gone here too.
    explicit GtkFocusControl(GtkWindow*& window) : m_window(window) {}

    bool accepts_focus() const override;
    bool holds_focus() const override;
    void set_accepts_focus(bool on) override;

  private:
    GtkWindow*& m_window;
    bool m_withdrew_take_focus = false;
};

} // namespace lumacast::gtk
