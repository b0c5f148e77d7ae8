/*
 * Checks EmbeddedContent, a table of files keyed by path whose bytes are stored compressed and
 * expanded on read. It also checks content_type_for_key, which picks a MIME type from a key's
 * extension. Table builds the content the way the build does: it compresses each file with
 * tools::compress and keeps the keys and compressed bytes as its own members beside the content.
 * The tests cover exact round trips, exact key lookup, damaged data and type selection.
 */
#include "framework/pages/embedded_content.hpp"
#include "framework/tools/page_embedder.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace lumacast {
namespace {

// A table made the way the build makes it, from files held in memory.
struct Table {
    std::vector<std::string> keys;
    std::vector<std::vector<std::uint8_t>> data;
    EmbeddedContent content;

    explicit Table(std::vector<std::pair<std::string, std::string>> files) {
        for (auto& [key, bytes] : files) {
            keys.push_back(key);
            data.push_back(*tools::compress(bytes));
        }
        // Entries are made only after both vectors are complete, so an entry that refers into keys
        // or data never sees that storage moved by a later push_back.
        for (std::size_t i = 0; i < keys.size(); ++i)
            content.files.push_back({keys[i], data[i]});
    }
};

// The 70,000 bytes run past 64 KiB, and (i * 7919) % 256 spreads them over the whole byte range:
// for example, i = 1 gives 239.
std::string binary_bytes() {
    std::string bytes;
    for (int i = 0; i < 70000; ++i)
        bytes += static_cast<char>((i * 7919) % 256);
    return bytes;
}

TEST(EmbeddedContent, ReadGivesEachFileBackByteForByte) {
    // The cases include an empty file, a 200,001-byte file that compresses very well, and bytes
    // that are not text.
    const std::vector<std::pair<std::string, std::string>> files{
        {"/assets/main.js", "import './styles.js';\nconsole.log('\\u00e9');\n"},
        {"/assets/styles.css", std::string(200000, 'a') + "}"},
        {"/empty.txt", ""},
        {"/image.bin", binary_bytes()},
        {"/index.html", "<!doctype html><title>Lumacast</title>"},
    };
    Table table(files);
    for (const auto& [key, bytes] : files) {
        SCOPED_TRACE(key);
        auto read = table.content.read(key);
        ASSERT_TRUE(read) << read.error().message;
        EXPECT_EQ(*read, bytes);
    }
}

TEST(EmbeddedContent, KeysAreLookedUpExactly) {
    Table table({{"/assets/a.js", "a"}, {"/index.html", "i"}});
    // Lookup is case-sensitive and needs the leading slash; a prefix, a trailing slash, a
    // directory or an empty key never matches.
    for (const char* key : {"/INDEX.html", "index.html", "/index.html/", "/index.htm", "/assets", "", "/"}) {
        SCOPED_TRACE(key);
        EXPECT_EQ(table.content.find(key), nullptr);
        EXPECT_FALSE(table.content.read(key));
    }
    ASSERT_NE(table.content.find("/index.html"), nullptr);
}

TEST(EmbeddedContent, DamagedDataIsAnErrorNotACrash) {
    Table table({{"/index.html", std::string(5000, 'x') + "tail"}});
    auto& bytes = table.data[0];

    // Three kinds of damage are tried: the first half of the stream, a valid stream with a stray
    // zero byte after it, and 64 bytes of 0xff. Each must make read fail.
    std::vector<std::uint8_t> truncated(bytes.begin(), bytes.begin() + bytes.size() / 2);
    std::vector<std::uint8_t> trailing = bytes;
    trailing.push_back(0);
    std::vector<std::uint8_t> garbage(64, 0xff);
    for (const auto* damaged : {&truncated, &trailing, &garbage}) {
        table.content.files[0].compressed = *damaged;
        EXPECT_FALSE(table.content.read("/index.html"));
    }
}

TEST(ContentType, FollowsTheKeysExtension) {
    struct Case {
        const char* key;
        const char* type;
    };
    // Only the last extension counts, so .js.map is octet-stream, and "/.js", with nothing before
    // the dot, is not taken as script.
    const Case cases[] = {
        {"/index.html", "text/html"},
        {"/assets/main-BZtbPKFc.js", "text/javascript"},
        {"/assets/styles-CMeiBwXX.css", "text/css"},
        {"/icons.svg", "image/svg+xml"},
        {"/favicon.svg", "image/svg+xml"},
        {"/README", "application/octet-stream"},
        {"/assets/archive.js.map", "application/octet-stream"},
        {"/.js", "application/octet-stream"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(content_type_for_key(c.key), c.type) << c.key;
}

} // namespace
} // namespace lumacast
