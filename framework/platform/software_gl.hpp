#pragma once

#include <optional>
#include <string>
#include <vector>

namespace lumacast {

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

} // namespace lumacast
