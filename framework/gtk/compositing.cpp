#include "framework/gtk/compositing.hpp"

#include "framework/platform/software_gl.hpp"

#include <glib.h>

namespace lumacast::gtk {

namespace {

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

void apply_compositing(WebKitSettings* settings) {
    static const bool software = gl_is_software(look_at_machine());
    if (software)
        webkit_settings_set_hardware_acceleration_policy(settings, WEBKIT_HARDWARE_ACCELERATION_POLICY_NEVER);
}

} // namespace lumacast::gtk
