#pragma once

// The platform seam for live windows and displays. Until the GTK implementation of the
// window operations and display queries is in the tree, a placeholder answers every call
// with an error.
#include "framework/platform.hpp"

#include <gtk/gtk.h>

#include <memory>

#if __has_include("gtk_platform.hpp")
#include "gtk_platform.hpp"
#else
#define LUMACAST_PLATFORM_PLACEHOLDER 1
namespace lumacast::gtk {
std::unique_ptr<WindowOps> make_window_ops(GtkWindow* window);
std::unique_ptr<DisplayQueries> make_display_queries();
} // namespace lumacast::gtk
#endif
