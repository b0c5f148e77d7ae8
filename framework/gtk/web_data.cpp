#include "web_data.hpp"

#include <glib.h>

namespace lumacast::gtk {

std::string web_data_folder(const std::string& identifier) {
    // $XDG_DATA_HOME, or ~/.local/share when it is unset.
    g_autofree char* folder =
        g_build_filename(g_get_user_data_dir(), identifier.c_str(), "EBWebView", nullptr);
    return folder;
}

GObjectPtr<WebKitWebsiteDataManager> make_website_data_manager(const std::string& identifier) {
    std::string data = web_data_folder(identifier);
    g_autofree char* cache = g_build_filename(data.c_str(), "Cache", nullptr);
    return GObjectPtr<WebKitWebsiteDataManager>::adopt(webkit_website_data_manager_new(
        "base-data-directory", data.c_str(), "base-cache-directory", cache, nullptr));
}

} // namespace lumacast::gtk
