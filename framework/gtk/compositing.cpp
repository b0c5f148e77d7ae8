#include "compositing.hpp"

#include <glib.h>

#include <algorithm>

namespace lumacast::gtk {

namespace {

// The values Mesa takes as yes.
bool mesa_true(const std::string& value) {
    g_autofree char* lower = g_ascii_strdown(value.c_str(), -1);
    const std::string text = lower;
    return text == "1" || text == "true" || text == "yes" || text == "y";
}

GraphicsEvidence look_at_machine() {
    GraphicsEvidence evidence;
    // Only the names are read: opening a device, or asking GL itself, would load the driver
    // into this process and cost tens of milliseconds of start-up.
    if (GDir* dri = g_dir_open("/dev/dri", 0, nullptr)) {
        while (const char* name = g_dir_read_name(dri))
            evidence.dri_entries.emplace_back(name);
        g_dir_close(dri);
    }
    if (const char* value = g_getenv("LIBGL_ALWAYS_SOFTWARE"))
        evidence.always_software = value;
    return evidence;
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

void apply_compositing(WebKitSettings* settings) {
    static const bool software = gl_is_software(look_at_machine());
    if (software)
        webkit_settings_set_hardware_acceleration_policy(settings, WEBKIT_HARDWARE_ACCELERATION_POLICY_NEVER);
}

} // namespace lumacast::gtk
