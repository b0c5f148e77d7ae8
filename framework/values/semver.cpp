/*
 * Parses a semantic version and writes it back as text. The build part is split off at the first
 * "+" before the pre-release part is split off at the first "-", so a "-" inside the build stays
 * there: "1.0.0+a-b" has build "a-b" and no pre-release. What is left must be exactly three
 * dot-separated numbers.
 */
#include "framework/values/semver.hpp"

#include <charconv>
#include <optional>

namespace lumacast {

namespace {

bool is_digit(char c) {
    return c >= '0' && c <= '9';
}
bool is_alpha(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

// A version number: decimal digits, no leading zero unless the number is 0, at most 2^64 - 1.
std::optional<std::uint64_t> parse_number(std::string_view text) {
    // "0" is accepted but "01" is refused; a value past 2^64 - 1 makes `from_chars` report an
    // error and is refused.
    if (text.empty() || (text.size() > 1 && text[0] == '0'))
        return std::nullopt;
    std::uint64_t value = 0;
    auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc{} || end != text.data() + text.size())
        return std::nullopt;
    return value;
}

// Dot-separated, non-empty identifiers of [0-9A-Za-z-]. A purely numeric pre-release
// identifier may not have a leading zero.
bool valid_identifiers(std::string_view text, bool numeric_without_leading_zero) {
    std::size_t start = 0;
    while (true) {
        std::size_t dot = text.find('.', start);
        // A length of npos takes the rest of the text; for "rc.1" the parts are "rc" and then "1".
        std::string_view part = text.substr(start, dot == std::string_view::npos ? dot : dot - start);
        // An empty part, as in "a..b", a leading or trailing dot, or an empty part after "-" or
        // "+", is refused; this keeps `to_string` reversible.
        if (part.empty())
            return false;
        bool numeric = true;
        for (char c : part) {
            if (!is_digit(c) && !is_alpha(c) && c != '-')
                return false;
            numeric = numeric && is_digit(c);
        }
        // "rc.01" is refused as a pre-release but accepted as a build, whose caller passes false.
        if (numeric_without_leading_zero && numeric && part.size() > 1 && part[0] == '0')
            return false;
        if (dot == std::string_view::npos)
            return true;
        start = dot + 1;
    }
}

Error bad_version(std::string_view text) {
    return Error{"invalid version: " + std::string(text)};
}

} // namespace

Result<SemVer> SemVer::parse(std::string_view text) {
    SemVer version;
    std::string_view rest = text;

    if (auto plus = rest.find('+'); plus != std::string_view::npos) {
        version.build = std::string(rest.substr(plus + 1));
        rest = rest.substr(0, plus);
        if (!valid_identifiers(version.build, false))
            return bad_version(text);
    }
    if (auto dash = rest.find('-'); dash != std::string_view::npos) {
        version.pre_release = std::string(rest.substr(dash + 1));
        rest = rest.substr(0, dash);
        if (!valid_identifiers(version.pre_release, true))
            return bad_version(text);
    }

    std::uint64_t* fields[] = {&version.major, &version.minor, &version.patch};
    for (std::size_t i = 0; i < 3; ++i) {
        std::size_t dot = rest.find('.');
        bool last = i == 2;
        if (last != (dot == std::string_view::npos))
            return bad_version(text);
        auto number = parse_number(rest.substr(0, dot));
        if (!number)
            return bad_version(text);
        *fields[i] = *number;
        rest = last ? std::string_view{} : rest.substr(dot + 1);
    }
    return version;
}

std::string SemVer::to_string() const {
    std::string text = std::to_string(major) + "." + std::to_string(minor) + "." + std::to_string(patch);
    if (!pre_release.empty())
        text += "-" + pre_release;
    if (!build.empty())
        text += "+" + build;
    return text;
}

} // namespace lumacast
