#include "framework/localfile/path_scope.hpp"
#include "framework/localfile/request_path.hpp"

#include <gtest/gtest.h>

namespace lumacast {
namespace {

struct DecodeCase {
    std::string_view encoded;
    std::optional<std::string> decoded;
};

TEST(PercentDecode, DecodesUtf8AndRefusesBrokenEscapes) {
    const DecodeCase cases[] = {
        {"%2Fhome%2Fa%20b.png", "/home/a b.png"},
        {"%2Fm%2Fa%23b.png", "/m/a#b.png"},
        {"%2Fm%2F100%25.png", "/m/100%.png"},
        {"%2Fm%2F%2541", "/m/%41"}, // decoded once only
        {"%2Fm%2Fcaf%C3%A9%20%E6%97%A5.jpg", "/m/caf\xC3\xA9 \xE6\x97\xA5.jpg"},
        {"%2fm%2fx", "/m/x"},
        {"/plain/slashes", "/plain/slashes"},
        {"C%3A%5CMedia%5Ca.jpg", "C:\\Media\\a.jpg"},
        {"", ""},
        {"%", std::nullopt},
        {"%2", std::nullopt},
        {"abc%", std::nullopt},
        {"%G1", std::nullopt},
        {"%1G", std::nullopt},
        {"%00", std::nullopt},          // a NUL would cut the path short
        {"%C3", std::nullopt},          // truncated sequence
        {"%FF", std::nullopt},          // never UTF-8
        {"%C0%AF", std::nullopt},       // overlong "/"
        {"%ED%A0%80", std::nullopt},    // a surrogate
        {"%F4%90%80%80", std::nullopt}, // past U+10FFFF
        {"%E6%97", std::nullopt},       // cut inside a character
    };
    for (const auto& test : cases) {
        SCOPED_TRACE(test.encoded);
        EXPECT_EQ(percent_decode_utf8(test.encoded), test.decoded);
    }
}

TEST(ParentComponent, FindsOnlyWholeComponents) {
    const std::pair<std::string_view, bool> cases[] = {
        {"/a/../b", true},          {"/a/..", true},     {"../a", true},      {"..", true},
        {"C:\\Media\\..\\x", true}, {"/a\\..\\b", true}, {"/a/..\\b", true},  {"/a/b..c/d", false},
        {"/a/..b", false},          {"/a/b..", false},   {"/a/.../b", false}, {"/a/./b", false},
        {"/film..mp4", false},      {"", false},
    };
    for (const auto& [path, expected] : cases) {
        SCOPED_TRACE(path);
        EXPECT_EQ(has_parent_component(path), expected);
    }
}

TEST(MediaType, NamesTheProgramsFormatsByExtension) {
    const std::pair<std::string_view, std::string_view> cases[] = {
        {"/m/a.jpg", "image/jpeg"},
        {"/m/a.JPEG", "image/jpeg"},
        {"/m/a.png", "image/png"},
        {"/m/a.webp", "image/webp"},
        {"/m/a.gif", "image/gif"},
        {"/m/a.bmp", "image/bmp"},
        {"/m/a.mp4", "video/mp4"},
        {"/m/a.WebM", "video/webm"},
        {"/m/a.mov", "video/quicktime"},
        {"/m/a.mkv", "application/octet-stream"},
        {"/m/a.tar.png.txt", "application/octet-stream"},
        {"/m/README", "application/octet-stream"},
        {"/m.png/README", "application/octet-stream"}, // the dot is in a folder's name
        {"C:\\m.jpg\\clip", "application/octet-stream"},
    };
    for (const auto& [path, type] : cases) {
        SCOPED_TRACE(path);
        EXPECT_EQ(media_type_of(path), type);
    }
}

TEST(PathScope, MatchesWildcards) {
    const std::vector<std::string> everything{"**"};
    EXPECT_TRUE(scope_allows(everything, "/any/where/at all.png"));
    EXPECT_TRUE(scope_allows(everything, "/.hidden/x"));
    EXPECT_FALSE(scope_allows({}, "/a"));

    const std::vector<std::string> media{"/media/**", "/pics/*.png", "/one/?.jpg"};
    EXPECT_TRUE(scope_allows(media, "/media/a/b/c.mp4"));
    EXPECT_TRUE(scope_allows(media, "/pics/x.png"));
    EXPECT_FALSE(scope_allows(media, "/pics/sub/x.png"));
    EXPECT_TRUE(scope_allows(media, "/one/a.jpg"));
    EXPECT_FALSE(scope_allows(media, "/one/ab.jpg"));
    EXPECT_FALSE(scope_allows(media, "/other/a.png"));
}

} // namespace
} // namespace lumacast
