#include "framework/platform/software_gl.hpp"

#include <glib.h>

#include <algorithm>

namespace lumacast {

namespace {

// The values Mesa takes as yes.
bool mesa_true(const std::string& value) {
    g_autofree char* lower = g_ascii_strdown(value.c_str(), -1);
    const std::string text = lower;
    return text == "1" || text == "true" || text == "yes" || text == "y";
}

} // namespace

bool gl_is_software(const GraphicsEvidence& evidence) {
    if (evidence.always_software && mesa_true(*evidence.always_software))
        return true;
    // A GPU that can draw has a render node; a display-only device (simpledrm, a framebuffer
    // left by the firmware) has a card node alone, and GL on it is drawn in software.
    return std::none_of(evidence.dri_entries.begin(), evidence.dri_entries.end(),
                        [](const std::string& name) { return name.rfind("renderD", 0) == 0; });
}

} // namespace lumacast
