/*
 * Checks the JSON writers for display records and placement results against exact expected text,
 * so any change in key order, spacing or number format fails here. The display record and the
 * display list are compared as whole strings, and the placement record as a returned string.
 * Integer fields are pushed to the ends of their signed and unsigned 32-bit ranges. Names go
 * through the same string escaper both on their own and inside a display record, covering JSON
 * escapes and repair of invalid UTF-8.
 */
#include "src/reply_records.hpp"

#include <gtest/gtest.h>

#include <limits>

namespace lumacast {
namespace {

TEST(ReplyRecords, WritesTheExampleTextsByteForByte) {
    std::string display;
    // Fields are given in the order name, primary flag, x, y, width, height; the expected text
    // shows a negative x written with its minus sign.
    write_display_info(display, {"Unknown", false, -1920, 0, 1920, 1080});
    EXPECT_EQ(display, R"({"name":"Unknown","isPrimary":false,"x":-1920,"y":0,"width":1920,"height":1080})");

    EXPECT_EQ(
        place_result_json({"Unknown", false, true, 0, 0, 2560, 1440}),
        R"({"displayName":"Unknown","isFullscreen":false,"singleDisplayFallback":true,"x":0,"y":0,"width":2560,"height":1440})");
}

TEST(ReplyRecords, DisplayListIsAnArrayWithoutSpaces) {
    // An empty list is still a JSON array, and several records are joined by a bare comma with no
    // space or newline.
    EXPECT_EQ(display_list_json({}), "[]");
    EXPECT_EQ(display_list_json({{"DUMMY0", true, 0, 0, 1920, 1080}, {"DUMMY1", false, 1920, 0, 1280, 1024}}),
              R"([{"name":"DUMMY0","isPrimary":true,"x":0,"y":0,"width":1920,"height":1080},)"
              R"({"name":"DUMMY1","isPrimary":false,"x":1920,"y":0,"width":1280,"height":1024}])");
}

TEST(ReplyRecords, NumbersAtTheEndsOfTheirRanges) {
    constexpr auto int_min = std::numeric_limits<std::int32_t>::min();
    constexpr auto int_max = std::numeric_limits<std::int32_t>::max();
    constexpr auto uint_max = std::numeric_limits<std::uint32_t>::max();
    // The width at the unsigned 32-bit maximum and a height one past the signed maximum must print
    // as positive values, so these fields are unsigned, while x at the signed minimum keeps its
    // full negative value.
    EXPECT_EQ(place_result_json({"A", true, false, int_min, int_max, uint_max, 2147483648u}),
              R"({"displayName":"A","isFullscreen":true,"singleDisplayFallback":false,)"
              R"("x":-2147483648,"y":2147483647,"width":4294967295,"height":2147483648})");
}

TEST(ReplyRecords, EscapesNamesAsJsonStrings) {
    struct Case {
        const char* title;
        std::string name;
        std::string written;
    };
    // Invalid UTF-8 becomes replacement sequences: the truncated but well-begun three-byte
    // sequence yields one, while the overlong, surrogate and out-of-range cases yield one per
    // input byte (two, three and four).
    const Case cases[] = {
        {"backslashes doubled", R"(\\.\DISPLAY1)", R"("\\\\.\\DISPLAY1")"},
        {"quote", "say \"hi\"", R"("say \"hi\"")"},
        {"short forms", "\b\t\n\f\r", R"("\b\t\n\f\r")"},
        {"other control characters in lower-case hex", std::string("\x00\x01\x1b\x1f", 4),
         R"("\u0000\u0001\u001b\u001f")"},
        {"slash, DEL and non-ASCII stay as they are", "a/b\x7f Écran 画面 😀", "\"a/b\x7f Écran 画面 😀\""},
        {"a stray continuation byte",
         "A\x80"
         "B",
         "\"A\xEF\xBF\xBD"
         "B\""},
        {"a lone lead byte at the end", "A\xC3", "\"A\xEF\xBF\xBD\""},
        {"a truncated three-byte sequence is one replacement",
         "\xE2\x82"
         "A",
         "\"\xEF\xBF\xBD"
         "A\""},
        {"an overlong form", "\xC0\xAF", "\"\xEF\xBF\xBD\xEF\xBF\xBD\""},
        {"an encoded surrogate", "\xED\xA0\x80", "\"\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD\""},
        {"past U+10FFFF", "\xF4\x90\x80\x80", "\"\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD\""},
        {"empty", "", R"("")"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.title);
        std::string out;
        write_json_string(out, c.name);
        EXPECT_EQ(out, c.written);
        // The name lands unchanged inside both records.
        std::string record;
        // The name must appear inside the record exactly as the bare escaper wrote it, so both
        // writers share one escaping rule.
        write_display_info(record, {c.name, false, 0, 0, 0, 0});
        EXPECT_EQ(record,
                  "{\"name\":" + c.written + R"(,"isPrimary":false,"x":0,"y":0,"width":0,"height":0})");
    }
}

} // namespace
} // namespace lumacast
