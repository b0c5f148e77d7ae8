#pragma once

#include <gtk/gtk.h>

#include <string_view>

namespace lumacast::gtk {

/// The GTK windows of an application, by label: what a dialog needs to find its parent.
class NativeWindows {
  public:
    virtual ~NativeWindows() = default;
    /// The live GTK window with this label, or nullptr when there is none (not made yet, or
    /// closed). Main thread only.
    virtual GtkWindow* native_window(std::string_view label) = 0;
};

} // namespace lumacast::gtk
