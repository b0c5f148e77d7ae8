#include "framework/values/utf8.hpp"

#include <gtest/gtest.h>

namespace lumacast {
namespace {

TEST(Utf8, DecodesStrictUtf8Only) {
    struct Case {
        std::string text;
        bool valid;
        std::u32string chars;
    } cases[] = {
        {"", true, U""},
        {"a/b", true, U"a/b"},
        {"caf\xC3\xA9 \xE6\x97\xA5", true, U"café 日"},
        {"\xF0\x9F\x8E\xAC", true, U"\U0001F3AC"},
        {"\xF4\x8F\xBF\xBF", true, U"\U0010FFFF"},
        {"\xC0\xAF", false, U""},         // overlong "/"
        {"\xE0\x80\xAF", false, U""},     // overlong "/" in three bytes
        {"\xED\xA0\x80", false, U""},     // a surrogate
        {"\xF4\x90\x80\x80", false, U""}, // past U+10FFFF
        {"\xC3", false, U""},             // cut short
        {"a\x80", false, U""},            // a lone continuation byte
        {"\xFF", false, U""},
        {std::string("a\0b", 3), false, U""}, // a NUL would cut a path short
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        std::u32string out = U"left over";
        EXPECT_EQ(decode_utf8(c.text, out), c.valid);
        EXPECT_EQ(is_utf8(c.text), c.valid);
        if (c.valid) {
            EXPECT_EQ(out, c.chars);
        }
    }
}

} // namespace
} // namespace lumacast
