/*
 * Tests how user_folders derives the config, data, local data, cache and log folders for an
 * identifier from HOME, the XDG variables and the account database. folders_with clears the four
 * variables, sets those of a case, then asks for the folders. expect_folders ends the process with
 * code 0 when the folders match and code 1 otherwise, after printing what it found to stderr. Each
 * case runs inside EXPECT_EXIT in its own child process, so the variables a case sets never reach
 * another case.
 */
#include "framework/permissions/user_folders.hpp"

#include <gtest/gtest.h>

#include <pwd.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <map>

namespace lumacast {
namespace {

// Shows an absent folder as text for the failure output.
std::string describe(const std::optional<std::string>& folder) {
    return folder ? *folder : "(absent)";
}

// GLib reads the environment once per process, so each case runs in a child of its own
// ("threadsafe" death tests start a fresh process) that sets it first.
UserFolders folders_with(const std::map<std::string, std::string>& env, std::string_view identifier) {
    // Clears these first, so that values inherited from the parent process cannot fill in for a
    // variable that a case leaves out.
    for (const char* name : {"HOME", "XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_CACHE_HOME"})
        unsetenv(name);
    for (const auto& [name, value] : env)
        setenv(name.c_str(), value.c_str(), 1);
    return user_folders(identifier);
}

// Never returns: std::_Exit ends the child at once with the verdict as its exit code, which
// EXPECT_EXIT then checks.
[[noreturn]] void expect_folders(const std::map<std::string, std::string>& env, const UserFolders& expected) {
    UserFolders folders = folders_with(env, "com.olvarn.lumacast");
    if (folders == expected)
        std::_Exit(0);
    std::fprintf(stderr, "config %s, data %s, local data %s, cache %s, log %s\n",
                 describe(folders.config).c_str(), describe(folders.data).c_str(),
                 describe(folders.local_data).c_str(), describe(folders.cache).c_str(),
                 describe(folders.log).c_str());
    std::_Exit(1);
}

TEST(UserFolders, XdgVariablesAndTheirDefaults) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // The home entry for the real user, which the cases with an empty or relative HOME fall back
    // to.
    const std::string account = getpwuid(getuid())->pw_dir;
    const std::string account_data = account + "/.local/share/com.olvarn.lumacast";
    // Config still comes from XDG_CONFIG_HOME "/c", which is absolute and so is kept even when
    // HOME is rejected; the others follow from the account home, and log is data plus "/logs".
    const UserFolders account_folders{"/c/com.olvarn.lumacast", account_data, account_data,
                                      account + "/.cache/com.olvarn.lumacast", account_data + "/logs"};
    struct Case {
        std::map<std::string, std::string> env;
        UserFolders expected;
    } cases[] = {
        {{{"HOME", "/home/ann"}},
         {"/home/ann/.config/com.olvarn.lumacast", "/home/ann/.local/share/com.olvarn.lumacast",
          "/home/ann/.local/share/com.olvarn.lumacast", "/home/ann/.cache/com.olvarn.lumacast",
          "/home/ann/.local/share/com.olvarn.lumacast/logs"}},
        {{{"HOME", "/home/ann/"},
          {"XDG_CONFIG_HOME", "/c"},
          {"XDG_DATA_HOME", "/d/"},
          {"XDG_CACHE_HOME", "/k"}},
         {"/c/com.olvarn.lumacast", "/d/com.olvarn.lumacast", "/d/com.olvarn.lumacast",
          "/k/com.olvarn.lumacast", "/d/com.olvarn.lumacast/logs"}},
        // A relative or empty variable is ignored, as the XDG rules say.
        {{{"HOME", "/h"}, {"XDG_DATA_HOME", "relative"}, {"XDG_CACHE_HOME", ""}},
         {"/h/.config/com.olvarn.lumacast", "/h/.local/share/com.olvarn.lumacast",
          "/h/.local/share/com.olvarn.lumacast", "/h/.cache/com.olvarn.lumacast",
          "/h/.local/share/com.olvarn.lumacast/logs"}},
        // An empty or relative home counts as none: the account's entry answers.
        {{{"HOME", ""}, {"XDG_CONFIG_HOME", "/c"}}, account_folders},
        {{{"HOME", "relative"}, {"XDG_CONFIG_HOME", "/c"}}, account_folders},
    };
    for (const Case& c : cases) {
        // EXPECT_EXIT reports only the exit code, so the trace names the expected data folder to
        // tell the cases apart.
        SCOPED_TRACE(describe(c.expected.data));
        // The empty pattern accepts any stderr text; only the exit code decides.
        EXPECT_EXIT(expect_folders(c.env, c.expected), testing::ExitedWithCode(0), "");
    }
}

TEST(UserFolders, WithoutHomeFallsBackToTheAccount) {
    // No variable is set at all, so only the account entry can supply the home.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // The account database gives this process's user a home; the folders follow from it.
    EXPECT_EXIT(
        {
            UserFolders folders = folders_with({}, "id");
            std::_Exit(folders.data && folders.data->ends_with("/.local/share/id") ? 0 : 1);
        },
        testing::ExitedWithCode(0), "");
}

TEST(WebData, LivesInTheLocalDataFolderUnderItsOwnName) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // folders_with is called only for its variables; web_data_folder must then answer the local
    // data folder under XDG_DATA_HOME plus "/EBWebView".
    EXPECT_EXIT(
        {
            folders_with({{"HOME", "/h"}, {"XDG_DATA_HOME", "/d"}}, "id");
            std::_Exit(web_data_folder("com.olvarn.lumacast") == "/d/com.olvarn.lumacast/EBWebView" ? 0 : 1);
        },
        testing::ExitedWithCode(0), "");
}

} // namespace
} // namespace lumacast
