#include "framework/services/store_file.hpp"
#include "tests/support/file_contents.hpp"
#include "tests/support/temp_folder.hpp"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

namespace lumacast {
namespace {

namespace fs = std::filesystem;

constexpr auto read = testing_support::read_file;
constexpr auto write = testing_support::write_file;

TEST(StoreFile, AnUnreadableFileIsKeptUnderAFreeNameAndNothingIsReplaced) {
    testing_support::TempFolder temp{"lumacast-store-file"};
    const fs::path store = temp.root() / "settings.json";
    std::tm moment{};
    moment.tm_year = 2026 - 1900;
    moment.tm_mon = 11;
    moment.tm_mday = 15;
    moment.tm_hour = 22;
    moment.tm_min = 15;
    moment.tm_isdst = -1;
    const std::time_t now = std::mktime(&moment);
    const fs::path first = temp.root() / "settings.json.unreadable-20261215T221500";

    write(first, "older");
    write(temp.root() / "settings.json.unreadable-20261215T221500-2", "older still");
    const char* contents[] = {"[1]", "{"};
    const char* names[] = {"settings.json.unreadable-20261215T221500-3",
                           "settings.json.unreadable-20261215T221500-4"};
    for (int i = 0; i < 2; ++i) {
        write(store, contents[i]);
        auto kept = keep_unreadable_store_file(store, now);
        ASSERT_TRUE(kept) << kept.error().message;
        EXPECT_EQ(*kept, temp.root() / names[i]);
        EXPECT_EQ(read(*kept), contents[i]);
        EXPECT_FALSE(fs::exists(store));
    }
    EXPECT_EQ(read(first), "older");
    EXPECT_EQ(read(temp.root() / "settings.json.unreadable-20261215T221500-2"), "older still");

    // With nothing to move there is nothing to keep, and no name is used up.
    EXPECT_FALSE(keep_unreadable_store_file(store, now));
}

TEST(StoreFile, ReadingTellsObjectsFromEverythingElse) {
    testing_support::TempFolder temp{"lumacast-store-file"};
    const fs::path store = temp.root() / "s.json";
    struct Case {
        std::string content;
        bool readable;
    } cases[] = {
        {"", true},
        {"{}", true},
        {" {\"a\": [1, {\"b\": null}]}\n", true},
        {"{\"a\": " + std::string(max_store_depth - 1, '[') + std::string(max_store_depth - 1, ']') + "}",
         true},
        {"{\"a\": " + std::string(max_store_depth, '[') + std::string(max_store_depth, ']') + "}", false},
        {"{} {}", false},
        {"{\"a\": 1", false},
        {"null", false},
        {"[{}]", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.content.substr(0, 30));
        write(store, c.content);
        auto content = read_store_file(store);
        ASSERT_TRUE(content) << content.error().message;
        EXPECT_EQ(!content->unreadable, c.readable);
        EXPECT_TRUE(content->data.is_object());
        if (c.readable && !c.content.empty()) {
            EXPECT_EQ(content->data, nlohmann::ordered_json::parse(c.content));
        }
    }
    fs::remove(store);
    auto missing = read_store_file(store);
    ASSERT_TRUE(missing);
    EXPECT_FALSE(missing->unreadable);
    EXPECT_TRUE(missing->data.empty());
}

TEST(StoreFile, ASaveThatTheNextReadWouldRefuseFailsAndLeavesTheFileAsItWas) {
    testing_support::TempFolder temp{"lumacast-store-file"};
    const fs::path store = temp.root() / "settings.json";
    write(store, "{\"settings\": 1}");
    auto saved = write_store_file(store, std::string(max_store_file_size + 1, ' '));
    ASSERT_FALSE(saved);
    EXPECT_EQ(saved.error().message,
              "the settings could not be saved to " + store.string() + ": it would be larger than 64 MiB");
    EXPECT_EQ(read(store), "{\"settings\": 1}");
    EXPECT_EQ(std::distance(fs::directory_iterator(temp.root()), fs::directory_iterator()), 1);
}

} // namespace
} // namespace lumacast
