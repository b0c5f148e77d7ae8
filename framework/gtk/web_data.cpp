#include "web_data.hpp"

#include "framework/permissions/user_folders.hpp"

#include <glib.h>

namespace lumacast::gtk {

std::string web_data_folder(const std::string& identifier) {
    // Without a home folder the system has no per-user data folder; GLib's own guess at it
    // (a folder under the temporary one) keeps the program usable.
    UserFolders folders = user_folders(identifier);
    std::string local_data =
        folders.local_data.value_or(std::string(g_get_user_data_dir()) + "/" + identifier);
    g_autofree char* folder = g_build_filename(local_data.c_str(), "EBWebView", nullptr);
    return folder;
}

GObjectPtr<WebKitWebsiteDataManager> make_website_data_manager(const std::string& identifier) {
    std::string data = web_data_folder(identifier);
    g_autofree char* cache = g_build_filename(data.c_str(), "Cache", nullptr);
    return GObjectPtr<WebKitWebsiteDataManager>::adopt(webkit_website_data_manager_new(
        "base-data-directory", data.c_str(), "base-cache-directory", cache, nullptr));
}

} // namespace lumacast::gtk
