/*
 * Turns the window's focus acceptance off at `raise` and restores it at `lift`, only when `raise`
 * itself turned it off.
 */
#include "framework/platform/focus_shield.hpp"

namespace lumacast {

void FocusShield::raise() {
    if (m_raised || !m_window.accepts_focus() || m_window.holds_focus())
        return;
    m_window.set_accepts_focus(false);
    m_raised = true;
}

void FocusShield::lift() {
    if (!m_raised)
        return;
    m_raised = false;
    m_window.set_accepts_focus(true);
}

} // namespace lumacast
