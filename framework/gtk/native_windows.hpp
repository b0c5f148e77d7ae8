#pragma once

#include <gtk/gtk.h>

#include <string_view>

namespace lumacast::gtk {

/// The live GTK window with this label, or nullptr when there is none (not made yet, or
/// closed). Main thread only.
GtkWindow* native_window(std::string_view label);

/// Kept by the application as its windows come and go.
void register_native_window(std::string_view label, GtkWindow* window);
void forget_native_window(std::string_view label);

} // namespace lumacast::gtk
