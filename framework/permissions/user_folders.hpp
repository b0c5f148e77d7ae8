#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace lumacast {

/// The program's per-user folders, named by its identifier. A folder is absent when the
/// system reports no base for it (no home folder).
struct UserFolders {
    std::optional<std::string> config;     // $XDG_CONFIG_HOME/<identifier>
    std::optional<std::string> data;       // $XDG_DATA_HOME/<identifier>
    std::optional<std::string> local_data; // the same as `data`
    std::optional<std::string> cache;      // $XDG_CACHE_HOME/<identifier>
    std::optional<std::string> log;        // `data`/logs
    bool operator==(const UserFolders&) const = default;
};

/// The folders of `identifier` for the current user, from the XDG base folders as GLib reports
/// them (the variables, else their defaults under the home folder: `HOME`, else the account's).
UserFolders user_folders(std::string_view identifier);

/// The name of the folder, in the application's local-data folder, that holds the web views'
/// own data. The file-access scope denies the pages what lies in it.
inline constexpr std::string_view web_data_folder_name = "EBWebView";

/// The folder that holds the web views' own data: `web_data_folder_name` in the application's
/// per-user local-data folder.
std::string web_data_folder(std::string_view identifier);

} // namespace lumacast
