#pragma once

#include "framework/values/result.hpp"

#include <string>
#include <string_view>
#include <vector>

namespace lumacast {

/// How a `WildcardPattern` treats paths and letters.
struct MatchOptions {
    /// ASCII letters match without regard to case.
    bool case_insensitive = false;
    /// "/" and "\" are separators: "*", "?" and classes never match one, each separator of
    /// the pattern matches either, and "**" is a whole component that spans components.
    bool paths = false;
    /// A name that begins with a dot is matched only by a pattern component that holds the
    /// dot itself (paths only).
    bool literal_leading_dot = false;
    bool operator==(const MatchOptions&) const = default;
};

/// A wildcard pattern compiled once: "*" any run of characters, "?" one character, "[...]"
/// one character of a class ("[!...]" negates, "a-z" is a range, a "]" right after the
/// opening bracket is literal). In path mode "**" must be a whole component. A text that is
/// not valid UTF-8, on either side, never matches.
class WildcardPattern {
  public:
    static Result<WildcardPattern> compile(std::string_view text, MatchOptions options = {});
    /// Puts every wildcard character of `text` in brackets, so it matches only itself.
    static std::string escape(std::string_view text);

    bool matches(std::string_view text) const;
    /// The same for a text already decoded with `decode_utf8`, for one text held against
    /// many patterns.
    bool matches(std::u32string_view chars) const;
    const std::string& text() const { return m_text; }
    const MatchOptions& options() const { return m_options; }

    bool operator==(const WildcardPattern& other) const {
        return m_text == other.m_text && m_options == other.m_options;
    }

    struct Token;

  private:
    WildcardPattern() = default;
    bool component_start(std::u32string_view text, std::size_t at) const;

    std::string m_text;
    MatchOptions m_options;
    std::vector<Token> m_tokens;
};

struct WildcardPattern::Token {
    enum class Kind { Literal, Separator, AnyChar, AnyRun, AnyComponents, AnyRest, Class };
    Kind kind = Kind::Literal;
    char32_t literal = 0;
    bool negated = false;
    std::vector<std::pair<char32_t, char32_t>> ranges;
    bool operator==(const Token&) const = default;
};

} // namespace lumacast
