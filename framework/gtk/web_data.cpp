#include "framework/gtk/web_data.hpp"

#include "framework/permissions/user_folders.hpp"

#include <glib.h>

namespace lumacast::gtk {

GObjectPtr<WebKitWebsiteDataManager> make_website_data_manager(const std::string& identifier) {
    std::string data = web_data_folder(identifier);
    g_autofree char* cache = g_build_filename(data.c_str(), "Cache", nullptr);
    return GObjectPtr<WebKitWebsiteDataManager>::adopt(webkit_website_data_manager_new(
        "base-data-directory", data.c_str(), "base-cache-directory", cache, nullptr));
}

namespace {

// Thresholds are shares of the limit: above the first a process drops its caches, above
// the second also the decoded images and code it could make again. No process is ever
// killed for its size.
WebKitMemoryPressureSettings* memory_pressure(unsigned limit_mib) {
    WebKitMemoryPressureSettings* settings = webkit_memory_pressure_settings_new();
    webkit_memory_pressure_settings_set_memory_limit(settings, limit_mib);
    // The strict one first: each must stay above the conservative one.
    webkit_memory_pressure_settings_set_strict_threshold(settings, 0.8);
    webkit_memory_pressure_settings_set_conservative_threshold(settings, 0.5);
    webkit_memory_pressure_settings_set_kill_threshold(settings, 0);
    webkit_memory_pressure_settings_set_poll_interval(settings, 5);
    return settings;
}

} // namespace

GObjectPtr<WebKitWebContext> make_web_context(const std::string& identifier) {
    // The network process reads these when it starts, which is after the first view loads.
    WebKitMemoryPressureSettings* network = memory_pressure(96);
    webkit_website_data_manager_set_memory_pressure_settings(network);
    webkit_memory_pressure_settings_free(network);

    auto data = make_website_data_manager(identifier);
    WebKitMemoryPressureSettings* web = memory_pressure(384);
    auto context = GObjectPtr<WebKitWebContext>::adopt(
        WEBKIT_WEB_CONTEXT(g_object_new(WEBKIT_TYPE_WEB_CONTEXT, "website-data-manager", data.get(),
                                        "memory-pressure-settings", web, nullptr)));
    webkit_memory_pressure_settings_free(web);
    // Each page shows one folder and one projection at a time and never goes back: the
    // engine's memory cache of resources no page holds and its cache of pages left behind
    // would only keep what is not shown any more.
    webkit_web_context_set_cache_model(context.get(), WEBKIT_CACHE_MODEL_DOCUMENT_VIEWER);
    return context;
}

} // namespace lumacast::gtk
