#pragma once

#include "framework/platform.hpp"

#include <gtk/gtk.h>

#include <memory>

namespace lumacast::gtk {

/// The host's operations on one top-level window, in physical pixels. Each returns once the
/// window manager has carried it out (or, for geometry, once it has had time to), so a sequence
/// of them lands in order. The window may be destroyed meanwhile: every call then fails.
std::unique_ptr<WindowOps> make_window_ops(GtkWindow* window);

/// The monitors of the default GDK display, in GDK's order, in physical pixels.
std::unique_ptr<DisplayQueries> make_display_queries();

} // namespace lumacast::gtk
