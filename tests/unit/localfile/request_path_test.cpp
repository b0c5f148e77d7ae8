/*
 * Checks the server's request-path helpers against tables of inputs and expected results.
 * percent_decode_utf8 must decode once and refuse broken escapes, NUL and any bytes that are not
 * well-formed UTF-8. has_parent_component must see ".." only as a whole component under either
 * separator. media_type_of must map known extensions of the last component, in any letter case.
 * PathScope must match wildcard lists component by component and refuse lists it cannot compile.
 */
#include "framework/localfile/path_scope.hpp"
#include "framework/localfile/request_path.hpp"

#include <gtest/gtest.h>

namespace lumacast {
namespace {

// An empty `decoded` means the input must be refused.
struct DecodeCase {
    std::string_view encoded;
    std::optional<std::string> decoded;
};

TEST(PercentDecode, DecodesUtf8AndRefusesBrokenEscapes) {
    // Lowercase hex is accepted, text with no escapes passes unchanged, and a decoded "%" is not
    // decoded again.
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
    // Either separator bounds a component, and mixed separators count too; dots inside a longer
    // name, "..." and "." are never parents.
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
    // Only the final extension of the final component counts, compared without regard to case; any
    // other name, including ".mkv", falls back to application/octet-stream.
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

TEST(PathScope, MatchesWildcardsAsTheFileAccessScopeDoes) {
    // "**" spans folders, "*" and "?" stay inside one component, and "[ab]" is a class. The last
    // pattern has many stars to test matching time.
    const std::vector<std::string> media{"/media/**", "/pics/*.png", "/one/?.jpg", "/cls/[ab].png",
                                         "/*a*a*a*a*a*a*a*b"};
    auto scope = PathScope::compile(media);
    ASSERT_TRUE(scope) << scope.error().message;
    struct Case {
        const char* path;
        bool allowed;
    } cases[] = {
        {"/media/a/b/c.mp4", true},
        {"/media/.hidden/x", true},
        {"/media", false},
        {"/pics/x.png", true},
        {"/pics/.x.png", true},
        {"/pics/sub/x.png", false},
        {"/PICS/x.png", false}, // names are compared exactly
        {"/one/a.jpg", true},
        {"/one/ab.jpg", false},
        {"/cls/b.png", true},
        {"/cls/c.png", false},
        {"/cls/[ab].png", false},
        {"/other/a.png", false},
        {"/aaaaaaaaaaaaaaaaaaaaaaaaaaa", false}, // a pattern that makes a backtracking matcher crawl
        {"/aaaaaaab", true},
        {"/media/\xFF", false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(scope->allows(c.path), c.allowed) << c.path;

    // "**" alone admits every path, hidden names included, while an empty list admits none.
    auto everything = PathScope::compile({"**"});
    ASSERT_TRUE(everything);
    EXPECT_TRUE(everything->allows("/any/where/at all.png"));
    EXPECT_TRUE(everything->allows("/.hidden/x"));
    auto nothing = PathScope::compile({});
    ASSERT_TRUE(nothing);
    EXPECT_FALSE(nothing->allows("/a"));

    // An unclosed class, "**" joined to other text, or bytes that are not UTF-8 make the whole
    // list fail, even beside a valid "**".
    for (const char* bad : {"/a/[b", "/a**", "/\xFF"})
        EXPECT_FALSE(PathScope::compile({"**", bad})) << bad;
}

} // namespace
} // namespace lumacast
