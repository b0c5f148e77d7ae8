#include "user_folders.hpp"

#include <pwd.h>
#include <unistd.h>

#include <cstdlib>
#include <vector>

namespace lumacast {

namespace {

std::optional<std::string> system_environment(const char* name) {
    const char* value = std::getenv(name);
    if (!value)
        return std::nullopt;
    return std::string(value);
}

std::optional<std::string> home_folder(const EnvironmentLookup& environment) {
    if (auto home = environment("HOME"); home && !home->empty() && home->front() == '/')
        return home;
    // getpwuid_r keeps this safe on any thread; the buffer size is the system's suggestion.
    long suggested = sysconf(_SC_GETPW_R_SIZE_MAX);
    std::vector<char> buffer(suggested > 0 ? static_cast<std::size_t>(suggested) : 16384);
    passwd entry{};
    passwd* found = nullptr;
    if (getpwuid_r(getuid(), &entry, buffer.data(), buffer.size(), &found) != 0 || !found || !found->pw_dir ||
        found->pw_dir[0] != '/')
        return std::nullopt;
    return std::string(found->pw_dir);
}

// A base directory variable counts only when it holds an absolute path; otherwise the
// default under the home folder applies.
std::optional<std::string> base_folder(const EnvironmentLookup& environment, const char* variable,
                                       std::string_view default_below_home) {
    if (auto value = environment(variable); value && !value->empty() && value->front() == '/')
        return value;
    auto home = home_folder(environment);
    if (!home)
        return std::nullopt;
    std::string folder = *home;
    if (folder.size() > 1 && folder.back() == '/')
        folder.pop_back();
    return folder + "/" + std::string(default_below_home);
}

std::optional<std::string> below(const std::optional<std::string>& base, std::string_view name) {
    if (!base)
        return std::nullopt;
    std::string folder = *base;
    while (folder.size() > 1 && folder.back() == '/')
        folder.pop_back();
    return folder + "/" + std::string(name);
}

} // namespace

UserFolders user_folders(std::string_view identifier) {
    return user_folders(identifier, system_environment);
}

UserFolders user_folders(std::string_view identifier, const EnvironmentLookup& environment) {
    UserFolders folders;
    folders.config = below(base_folder(environment, "XDG_CONFIG_HOME", ".config"), identifier);
    folders.data = below(base_folder(environment, "XDG_DATA_HOME", ".local/share"), identifier);
    folders.local_data = folders.data;
    folders.cache = below(base_folder(environment, "XDG_CACHE_HOME", ".cache"), identifier);
    folders.log = below(folders.data, "logs");
    return folders;
}

} // namespace lumacast
