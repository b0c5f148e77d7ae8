#pragma once

#include <webkit2/webkit2.h>

#include <optional>
#include <string>
#include <vector>

namespace lumacast::gtk {

/// What the machine tells about its graphics before any GL is loaded.
struct GraphicsEvidence {
    /// The entries of /dev/dri ("card0", "renderD128"); empty where there is no such folder.
    std::vector<std::string> dri_entries;
    /// LIBGL_ALWAYS_SOFTWARE, when it is set.
    std::optional<std::string> always_software;
};

/// Whether GL on this machine would be drawn by the CPU (Mesa's llvmpipe or softpipe): no
/// render node means no GPU that GL could use, and Mesa can also be told to draw in software.
bool gl_is_software(const GraphicsEvidence& evidence);

/// Turns WebKit's GL compositing off where GL would be drawn on the CPU: there it adds tens of
/// milliseconds to every frame on its way to the screen and a GL context to each web process.
/// Where a GPU draws, the window definition's choice holds. The machine is looked at once.
void apply_compositing(WebKitSettings* settings);

} // namespace lumacast::gtk
