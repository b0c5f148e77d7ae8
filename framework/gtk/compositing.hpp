#pragma once

#include <webkit2/webkit2.h>

namespace lumacast::gtk {

/// Turns WebKit's GL compositing off where GL would be drawn on the CPU: there it adds tens of
/// milliseconds to every frame on its way to the screen and a GL context to each web process.
/// Where a GPU draws, the window definition's choice holds. The machine is looked at once.
void apply_compositing(WebKitSettings* settings);

} // namespace lumacast::gtk
