#include "framework/permissions/user_folders.hpp"

#include <gtest/gtest.h>

#include <map>

namespace lumacast {
namespace {

EnvironmentLookup environment(std::map<std::string, std::string> values) {
    return [values](const char* name) -> std::optional<std::string> {
        auto found = values.find(name);
        if (found == values.end())
            return std::nullopt;
        return found->second;
    };
}

TEST(UserFolders, XdgVariablesAndTheirDefaults) {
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
    };
    for (const Case& c : cases)
        EXPECT_EQ(user_folders("com.olvarn.lumacast", environment(c.env)), c.expected);
}

TEST(UserFolders, WithoutHomeFallsBackToTheAccount) {
    UserFolders folders = user_folders("id", environment({}));
    // The account database gives this process's user a home; the folders follow from it.
    ASSERT_TRUE(folders.data);
    EXPECT_TRUE(folders.data->ends_with("/.local/share/id"));
}

} // namespace
} // namespace lumacast
