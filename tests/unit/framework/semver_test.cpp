/*
 * Checks SemVer::parse against Semantic Versioning rules, and that to_string gives back the exact
 * text parsed.
 */
#include "framework/values/semver.hpp"

#include <gtest/gtest.h>

using lumacast::SemVer;

TEST(SemVer, ParsesAndFormatsBack) {
    struct Case {
        const char* text;
        SemVer expected;
    };
    // The fields are major, minor, patch, pre-release and build. 18446744073709551615 is the
    // largest 64-bit unsigned value, so a core number must fit that range.
    static const Case cases[] = {
        {"0.1.0", {0, 1, 0, "", ""}},
        {"1.2.3-rc.1", {1, 2, 3, "rc.1", ""}},
        {"1.2.3+build.5", {1, 2, 3, "", "build.5"}},
        {"10.20.30-alpha-1.0+exp.sha.5114f85", {10, 20, 30, "alpha-1.0", "exp.sha.5114f85"}},
        {"18446744073709551615.0.0", {18446744073709551615ull, 0, 0, "", ""}},
        {"1.0.0+001", {1, 0, 0, "", "001"}}, // build identifiers may have leading zeros
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        auto parsed = SemVer::parse(c.text);
        ASSERT_TRUE(parsed) << parsed.error().message;
        EXPECT_EQ(*parsed, c.expected);
        EXPECT_EQ(parsed->to_string(), c.text);
    }
}

TEST(SemVer, RejectsMalformedText) {
    // Refused: leading zeros in a core number or a numeric pre-release identifier, empty
    // identifiers, a non-ASCII character, surrounding spaces, a missing core number, a "v" prefix,
    // a value one past the 64-bit limit, and a second "+".
    static const char* const cases[] = {
        "",
        "0.1",
        "0.1.0.0",
        "01.1.0",
        "0.01.0",
        "v0.1.0",
        "0.1.0-",
        "0.1.0+",
        "0.1.0-rc..1",
        "0.1.0-01",
        "0.1.0-ä",
        " 0.1.0",
        "0.1.0 ",
        "0..0",
        "-1.0.0",
        "0.1.x",
        "18446744073709551616.0.0",
        "0.1.0+a+b",
    };
    for (const char* text : cases) {
        SCOPED_TRACE(text);
        auto parsed = SemVer::parse(text);
        ASSERT_FALSE(parsed);
        // Every rejection's message must contain "invalid version".
        EXPECT_NE(parsed.error().message.find("invalid version"), std::string::npos);
    }
}
