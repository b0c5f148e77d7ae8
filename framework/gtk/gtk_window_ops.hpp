#pragma once

#include "framework/platform/platform.hpp"

#include <gtk/gtk.h>

#include <memory>

namespace lumacast::gtk {

/// The host's operations on one top-level window, in physical pixels. Each returns once the
/// window manager has carried it out (or, for geometry, once it has had time to), so a sequence
/// of them lands in order. The window may be destroyed meanwhile: every call then fails.
std::unique_ptr<WindowOps> make_window_ops(GtkWindow* window);

} // namespace lumacast::gtk
