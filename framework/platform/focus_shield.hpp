#pragma once

namespace lumacast {

/// A window's side of the keyboard focus, as the window manager sees it.
class FocusControl {
  public:
    virtual ~FocusControl() = default;
    virtual bool accepts_focus() const = 0;
    virtual bool holds_focus() const = 0;
    virtual void set_accepts_focus(bool on) = 0;
};

/// Keeps a request from handing a window the keyboard focus as a side effect (openbox focuses
/// a window that goes fullscreen), while leaving the window focusable by the user otherwise.
/// `raise` before the request; `lift` once the window manager has dealt with it. A window that
/// holds the focus already, or never accepts it, is left alone; raising an already raised
/// shield keeps it up until the one lift.
class FocusShield {
  public:
    explicit FocusShield(FocusControl& window) : m_window(window) {}

    void raise();
    void lift();
    bool raised() const { return m_raised; }

  private:
    FocusControl& m_window;
    bool m_raised = false;
};

} // namespace lumacast
