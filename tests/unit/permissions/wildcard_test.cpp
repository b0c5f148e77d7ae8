/*
 * Tests WildcardPattern: compile turns pattern text and MatchOptions into a pattern, or into an
 * empty result when the text is malformed, and matches tests a text against it. With default
 * options, labels match exactly and case-sensitively, and "*" crosses "/". With paths on, matching
 * works one component at a time: "**" spans whole components, either slash matches either, ASCII
 * case may be ignored, and text that is not UTF-8 fails. Further tests cover the literal leading
 * dot option, escape, and the cost of long texts and long patterns.
 */
#include "framework/permissions/wildcard.hpp"

#include <gtest/gtest.h>

namespace lumacast {
namespace {

// One row: a pattern, the text it is matched against, and the expected answer.
struct MatchCase {
    const char* pattern;
    const char* text;
    bool expected;
};

TEST(WildcardPattern, LabelsMatchExactlyAndCaseSensitively) {
    const MatchCase cases[] = {
        {"operator", "operator", true},   {"operator", "Operator", false},
        {"operator", "operator2", false}, {"operator", "", false},
        {"out*", "output", true},         {"out?ut", "output", true},
        {"out[a-p]ut", "output", true},   {"out[!p]ut", "output", false},
        {"a/*", "a/b/c", true},           {"**", "", true},
    };
    for (const auto& c : cases) {
        auto pattern = WildcardPattern::compile(c.pattern);
        ASSERT_TRUE(pattern) << c.pattern;
        EXPECT_EQ(pattern->matches(c.text), c.expected) << c.pattern << " vs " << c.text;
    }
}

TEST(WildcardPattern, PathRules) {
    // Path mode with ASCII case folding; every case below uses both options.
    const MatchOptions options{.case_insensitive = true, .paths = true};
    const MatchCase cases[] = {
        // "*" and "?" stay inside one component.
        {"/a/*", "/a/b", true},
        {"/a/*", "/a/b/c", false},
        {"/a/?", "/a/b", true},
        {"/a?b", "/a/b", false},
        {"/a/[bc]", "/a/c", true},
        {"/a[/]b", "/a/b", false},
        // "**" spans whole components, none included.
        {"**", "/", true},
        {"**", "/any/where/at.all", true},
        {"**/*", "/x", true},
        {"/a/**", "/a/b/c", true},
        {"/a/**", "/a", false},
        {"/a/**/z", "/a/z", true},
        {"/a/**/z", "/a/b/c/z", true},
        {"/a/**/z", "/a/b/cz", false},
        // Either separator in a pattern matches either in a path.
        {"\\a\\**", "/a/b", true},
        {"/a/**", "\\a\\b", true},
        // ASCII letters without regard to case; other letters exactly.
        {"/Home/EBWebView/**", "/home/ebwebview/x", true},
        {"/\xC3\x84/x", "/\xC3\xA4/x", false},
        {"/\xC3\x84/?", "/\xC3\x84/\xC3\xA9", true},
        // Dots at the start of a name need no literal dot.
        {"/h/*", "/h/.hidden", true},
        {"/h/**", "/h/.config/x", true},
        // A text that is not UTF-8 matches nothing.
        {"**", "/a/\xFF", false},
    };
    for (const auto& c : cases) {
        auto pattern = WildcardPattern::compile(c.pattern, options);
        ASSERT_TRUE(pattern) << c.pattern;
        EXPECT_EQ(pattern->matches(c.text), c.expected) << c.pattern << " vs " << c.text;
    }
}

TEST(WildcardPattern, LiteralLeadingDotOption) {
    // A name that starts with a dot must be matched by a literal dot: "*", "?" and "**" skip
    // hidden names and folders, while a dot inside a name is still matched by "*".
    const MatchOptions options{.case_insensitive = true, .paths = true, .literal_leading_dot = true};
    const MatchCase cases[] = {
        {"/h/*", "/h/.hidden", false}, {"/h/.*", "/h/.hidden", true}, {"/h/**", "/h/.config/x", false},
        {"/h/**", "/h/a/b", true},     {"/h/?x", "/h/.x", false},     {"/h/*", "/h/a.b", true},
    };
    for (const auto& c : cases) {
        auto pattern = WildcardPattern::compile(c.pattern, options);
        ASSERT_TRUE(pattern) << c.pattern;
        EXPECT_EQ(pattern->matches(c.text), c.expected) << c.pattern << " vs " << c.text;
    }
}

TEST(WildcardPattern, RejectsMalformedPatterns) {
    const MatchOptions paths{.paths = true};
    // Each is rejected: "**" joined to other characters in a component, "***", an unclosed
    // bracket, a reversed range, and a pattern that is not UTF-8.
    for (const char* text : {"/a**", "/**b/c", "/a/***", "/a/[bc", "/a/[z-a]", "\xFF"}) {
        EXPECT_FALSE(WildcardPattern::compile(text, paths)) << text;
    }
}

TEST(WildcardPattern, EscapedTextMatchesOnlyItself) {
    const MatchOptions paths{.paths = true};
    auto pattern = WildcardPattern::compile(WildcardPattern::escape("/a[1]/*?") + "/x", paths);
    ASSERT_TRUE(pattern);
    EXPECT_TRUE(pattern->matches("/a[1]/*?/x"));
    EXPECT_FALSE(pattern->matches("/a1/bc/x"));
}

TEST(WildcardPattern, LongTextsStayCheap) {
    // Many runs against a near miss would take exponential time without remembering failures.
    const MatchOptions paths{.paths = true};
    // The text holds no "b", so a matcher that retried every split of the a's among the seven
    // stars would try a vast number of splits before failing.
    auto pattern = WildcardPattern::compile("/**/a*a*a*a*a*a*a*b", paths);
    ASSERT_TRUE(pattern);
    std::string text = "/" + std::string(100 * 1024, 'a');
    EXPECT_FALSE(pattern->matches(text));
}

TEST(WildcardPattern, LongPatternsMatchAsShortOnesDo) {
    // Patterns of a few hundred characters: a long folder name under "/**".
    const MatchOptions paths{.case_insensitive = true, .paths = true};
    // Lengths just past 250 and one well beyond, each checked like a short pattern.
    for (std::size_t length : {251u, 252u, 253u, 254u, 400u}) {
        std::string folder = "/" + std::string(length, 'a');
        auto pattern = WildcardPattern::compile(folder + "/**", paths);
        ASSERT_TRUE(pattern) << length;
        std::string near_miss = folder;
        // The near miss differs from the folder only in its last character.
        near_miss.back() = 'b';
        EXPECT_TRUE(pattern->matches(folder + "/x")) << length;
        // Upper-case letters and a backslash separator still match under case_insensitive path
        // rules.
        EXPECT_TRUE(pattern->matches("/" + std::string(length, 'A') + "\\x/y")) << length;
        EXPECT_FALSE(pattern->matches(near_miss + "/x")) << length;
        EXPECT_FALSE(pattern->matches(folder)) << length;
    }
}

} // namespace
} // namespace lumacast
