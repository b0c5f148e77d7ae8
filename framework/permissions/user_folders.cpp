#include "framework/permissions/user_folders.hpp"

#include <glib.h>
#include <pwd.h>
#include <unistd.h>

#include <vector>

namespace lumacast {

namespace {

// GLib takes an empty or relative $HOME as it stands; the account's entry answers then.
std::optional<std::string> home_folder() {
    if (const char* home = g_get_home_dir(); g_path_is_absolute(home))
        return std::string(home);
    // getpwuid_r keeps this safe on any thread; the buffer size is the system's suggestion.
    long suggested = sysconf(_SC_GETPW_R_SIZE_MAX);
    std::vector<char> buffer(suggested > 0 ? static_cast<std::size_t>(suggested) : 16384);
    passwd entry{};
    passwd* found = nullptr;
    if (getpwuid_r(getuid(), &entry, buffer.data(), buffer.size(), &found) != 0 || !found || !found->pw_dir ||
        !g_path_is_absolute(found->pw_dir))
        return std::nullopt;
    return std::string(found->pw_dir);
}

// GLib also takes a relative $XDG_*_HOME as it stands, where the XDG rules ignore it (and so
// fall back to the default under the home folder).
std::optional<std::string> base_folder(const char* reported, const char* default_below_home) {
    if (g_path_is_absolute(reported))
        return std::string(reported);
    auto home = home_folder();
    if (!home)
        return std::nullopt;
    g_autofree char* folder = g_build_filename(home->c_str(), default_below_home, nullptr);
    return std::string(folder);
}

std::optional<std::string> below(const std::optional<std::string>& base, std::string_view name) {
    if (!base)
        return std::nullopt;
    g_autofree char* folder = g_build_filename(base->c_str(), std::string(name).c_str(), nullptr);
    return std::string(folder);
}

} // namespace

UserFolders user_folders(std::string_view identifier) {
    UserFolders folders;
    folders.config = below(base_folder(g_get_user_config_dir(), ".config"), identifier);
    folders.data = below(base_folder(g_get_user_data_dir(), ".local/share"), identifier);
    folders.local_data = folders.data;
    folders.cache = below(base_folder(g_get_user_cache_dir(), ".cache"), identifier);
    folders.log = below(folders.data, "logs");
    return folders;
}

std::string web_data_folder(std::string_view identifier) {
    // Without a home folder the system has no per-user data folder; GLib's own guess at it
    // (a folder under the temporary one) keeps the program usable.
    UserFolders folders = user_folders(identifier);
    std::string local_data =
        folders.local_data.value_or(std::string(g_get_user_data_dir()) + "/" + std::string(identifier));
    g_autofree char* folder =
        g_build_filename(local_data.c_str(), std::string(web_data_folder_name).c_str(), nullptr);
    return folder;
}

} // namespace lumacast
