#include "config/file_access_scope.hpp"

#include "framework/permissions/user_folders.hpp"

#include <algorithm>
#include <string_view>

#ifndef LUMACAST_BUILD_HOME
#error "the build passes the building account's home folder as LUMACAST_BUILD_HOME"
#endif

namespace lumacast {

namespace {

// Entries 1 to 15 and the deny entry are the file-system service's own default scope: the
// folders themselves (for creating them), the folders with everything below them (for
// reading them), and never the web view's data. The repetitions are kept as stored; the
// service treats each list as a set.
constexpr std::string_view folder_entries[] = {
    "$APP_CONFIG",   "$APP_DATA",       "$APP_LOCAL_DATA",    "$APP_CACHE",
    "$APP_LOG",      "$APP_CONFIG",     "$APP_CONFIG/**",     "$APP_DATA",
    "$APP_DATA/**",  "$APP_LOCAL_DATA", "$APP_LOCAL_DATA/**", "$APP_CACHE",
    "$APP_CACHE/**", "$APP_LOG",        "$APP_LOG/**",        "**",
    "**/*",
};

ScopeValue path_entry(std::string text) {
    return ScopeValue{{"path", std::move(text)}};
}

} // namespace

std::string build_account_home() {
    std::string home = LUMACAST_BUILD_HOME;
    while (home.size() > 1 && home.back() == '/')
        home.pop_back();
    return home;
}

FileAccessScope make_file_access_scope() {
    FileAccessScope scope;
    for (std::string_view entry : folder_entries)
        scope.allow.push_back(path_entry(std::string(entry)));

    std::string home = build_account_home();
    std::string backslashed = home;
    std::replace(backslashed.begin(), backslashed.end(), '/', '\\');
    scope.allow.push_back(path_entry(home + "/**"));
    scope.allow.push_back(path_entry(backslashed + "\\**"));

    // The folder the web view keeps its data in, under the name the framework gives it.
    scope.deny.push_back(path_entry("$APP_LOCAL_DATA/" + std::string(web_data_folder_name) + "/**"));
    return scope;
}

} // namespace lumacast
