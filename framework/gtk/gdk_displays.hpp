#pragma once

#include "framework/platform/platform.hpp"

#include <gtk/gtk.h>

#include <memory>
#include <optional>
#include <vector>

namespace lumacast::gtk {

/// The monitors of the default GDK display, in GDK's order, in physical pixels.
std::unique_ptr<DisplayQueries> make_display_queries();

/// One monitor as a display record: its RandR output name and its whole area in physical
/// pixels (GDK's geometry times its scale factor).
Display display_of(GdkMonitor* monitor);

/// The position of `monitor` in GDK's order, or nullopt when the display does not hold it.
std::optional<int> monitor_index(GdkDisplay* gdk_display, GdkMonitor* monitor);

} // namespace lumacast::gtk
