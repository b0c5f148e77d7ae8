/*
 * Compiles a UTF-8 wildcard text into a flat list of tokens and matches texts against that list.
 * Both steps read the pattern's `MatchOptions`. Matching runs the tokens as a set of states over
 * the decoded text, one position at a time.
 */
#include "framework/permissions/wildcard.hpp"

#include "framework/values/utf8.hpp"

#include <algorithm>

namespace lumacast {

namespace {

using Token = WildcardPattern::Token;
using Kind = Token::Kind;

bool is_separator(char32_t c) {
    return c == U'/' || c == U'\\';
}

char32_t ascii_lower(char32_t c) {
    return (c >= U'A' && c <= U'Z') ? c + (U'a' - U'A') : c;
}

char32_t ascii_upper(char32_t c) {
    return (c >= U'a' && c <= U'z') ? c - (U'a' - U'A') : c;
}

// With folding, the character and its ASCII lower and upper forms are each tried against the
// ranges, so "[a-c]" matches 'B' through 'b'. The result is then flipped for a negated class.
bool in_class(const Token& token, char32_t c, bool case_insensitive) {
    auto contains = [&](char32_t x) {
        for (auto [low, high] : token.ranges) {
            if (x >= low && x <= high)
                return true;
        }
        return false;
    };
    bool found = contains(c) || (case_insensitive && (contains(ascii_lower(c)) || contains(ascii_upper(c))));
    return found != token.negated;
}

} // namespace

Result<WildcardPattern> WildcardPattern::compile(std::string_view text, MatchOptions options) {
    std::u32string chars;
    if (!decode_utf8(text, chars))
        return Error{"the pattern is not valid UTF-8"};

    WildcardPattern pattern;
    pattern.m_text = std::string(text);
    pattern.m_options = options;
    // Only path mode has separators; otherwise "/" and "\" compile as literals.
    auto separator = [&](std::size_t at) { return options.paths && is_separator(chars[at]); };

    std::size_t i = 0;
    while (i < chars.size()) {
        char32_t c = chars[i];
        Token token;
        if (separator(i)) {
            token.kind = Kind::Separator;
            ++i;
        } else if (c == U'*') {
            std::size_t run = i;
            while (run < chars.size() && chars[run] == U'*')
                ++run;
            std::size_t stars = run - i;
            // Outside path mode any run of stars is one `AnyRun`, so "***" behaves as "*".
            if (!options.paths || stars == 1) {
                token.kind = Kind::AnyRun;
            } else {
                // In path mode a run of more than one star must be exactly "**", with a separator
                // or an end of the text on both sides. Both "a**" and "***" are refused.
                bool starts_component = i == 0 || separator(i - 1);
                bool ends_component = run == chars.size() || separator(run);
                if (stars != 2 || !starts_component || !ends_component)
                    return Error{"\"**\" must be a whole path component"};
                if (run == chars.size()) {
                    token.kind = Kind::AnyRest;
                } else {
                    token.kind = Kind::AnyComponents;
                    ++run; // the separator after "**" belongs to it
                }
            }
            i = run;
        } else if (c == U'?') {
            token.kind = Kind::AnyChar;
            ++i;
        } else if (c == U'[') {
            std::size_t at = i + 1;
            token.kind = Kind::Class;
            // A "!" right after the bracket negates, and `first` then makes a "]" right after the
            // "[" or "[!" a member rather than the close.
            if (at < chars.size() && chars[at] == U'!') {
                token.negated = true;
                ++at;
            }
            bool first = true;
            bool closed = false;
            while (at < chars.size()) {
                char32_t member = chars[at];
                if (member == U']' && !first) {
                    closed = true;
                    ++at;
                    break;
                }
                first = false;
                // A range needs a "-" followed by something other than "]", so "[a-]" holds 'a'
                // and '-'.
                if (at + 2 < chars.size() && chars[at + 1] == U'-' && chars[at + 2] != U']') {
                    char32_t high = chars[at + 2];
                    if (high < member)
                        return Error{"a character range runs backwards"};
                    token.ranges.emplace_back(member, high);
                    at += 3;
                } else {
                    token.ranges.emplace_back(member, member);
                    ++at;
                }
            }
            if (!closed)
                return Error{"a character class is not closed"};
            i = at;
        } else {
            // Anything else, including a "]" outside a class, is matched as itself.
            token.kind = Kind::Literal;
            token.literal = c;
            ++i;
        }
        // Two single-component runs in a row match what one does; keeping one bounds the search.
        if (token.kind == Kind::AnyRun && !pattern.m_tokens.empty() &&
            pattern.m_tokens.back().kind == Kind::AnyRun)
            continue;
        pattern.m_tokens.push_back(std::move(token));
    }
    return pattern;
}

// Works byte by byte; a byte of a multibyte UTF-8 character is never one of these four ASCII
// characters. For example, "a*b" becomes "a[*]b" and "]" becomes "[]]".
std::string WildcardPattern::escape(std::string_view text) {
    std::string escaped;
    escaped.reserve(text.size());
    for (char c : text) {
        if (c == '*' || c == '?' || c == '[' || c == ']') {
            escaped += '[';
            escaped += c;
            escaped += ']';
        } else {
            escaped += c;
        }
    }
    return escaped;
}

// A component starts at the beginning of the text or, in path mode only, right after either
// separator.
bool WildcardPattern::component_start(std::u32string_view text, std::size_t at) const {
    return at == 0 || (m_options.paths && is_separator(text[at - 1]));
}

bool WildcardPattern::matches(std::string_view text) const {
    std::u32string chars;
    // A text that is not valid UTF-8 never matches.
    if (!decode_utf8(text, chars))
        return false;
    return matches(std::u32string_view(chars));
}

bool WildcardPattern::matches(std::u32string_view chars) const {
    // A walk over the text that keeps, at each position, the set of tokens that could come
    // next (the last index meaning "all matched"): linear in the text for every pattern.
    const std::size_t count = m_tokens.size();
    const bool paths = m_options.paths;
    const bool fold = m_options.case_insensitive;
    // With `literal_leading_dot`, a dot that begins a component is hidden from every wildcard and
    // class and can only be matched by a literal dot.
    auto hidden_start = [&](std::size_t k) {
        return paths && m_options.literal_leading_dot && chars[k] == U'.' && component_start(chars, k);
    };
    // What "?", a class or "*" may consume: not a separator, and not a hidden leading dot.
    auto single = [&](std::size_t k) { return !(paths && is_separator(chars[k])) && !hidden_start(k); };

    // Both sets in one block: the current one, then the next.
    const std::size_t states = count + 1;
    std::vector<char> sets(2 * states, 0);
    char* current = sets.data();
    char* next = current + states;
    // Before any character only the first token is pending.
    current[0] = 1;
    for (std::size_t at = 0;; ++at) {
        // Wildcards may match nothing; "**" ends only where a component starts.
        for (std::size_t ti = 0; ti < count; ++ti) {
            if (!current[ti])
                continue;
            Kind kind = m_tokens[ti].kind;
            if (kind == Kind::AnyRun || kind == Kind::AnyRest ||
                (kind == Kind::AnyComponents && component_start(chars, at)))
                current[ti + 1] = 1;
        }
        // After the last character the text matches only if every token has been passed.
        if (at == chars.size())
            return current[count] != 0;

        std::fill(next, next + states, 0);
        bool alive = false;
        char32_t c = chars[at];
        for (std::size_t ti = 0; ti < count; ++ti) {
            if (!current[ti])
                continue;
            const Token& token = m_tokens[ti];
            // A consuming token moves on to the next state, while the three run tokens stay on
            // their own state and take more characters.
            std::size_t to = ti + 1;
            bool step = false;
            switch (token.kind) {
            case Kind::Literal:
                step = c == token.literal || (fold && ascii_lower(c) == ascii_lower(token.literal));
                break;
            case Kind::Separator:
                step = is_separator(c);
                break;
            case Kind::AnyChar:
                step = single(at);
                break;
            case Kind::Class:
                step = single(at) && in_class(token, c, fold);
                break;
            case Kind::AnyRun:
                step = single(at);
                to = ti;
                break;
            case Kind::AnyComponents:
            case Kind::AnyRest:
                // "**" crosses separators, but it still stops at a hidden leading dot.
                step = !hidden_start(at);
                to = ti;
                break;
            }
            if (step) {
                next[to] = 1;
                alive = true;
            }
        }
        // With no state left, no later character can revive the match.
        if (!alive)
            return false;
        std::swap(current, next);
    }
}

} // namespace lumacast
