/*
 * Parses an HTTP Range header against a known file size into one of three outcomes: the whole
 * file, one inclusive byte range, or a 416 refusal. Anything it cannot read as a single range in
 * bytes falls back to the whole file; only a well-formed range that starts at or past the end, or
 * an empty suffix, is unsatisfiable.
 */
#include "framework/localfile/byte_range.hpp"

#include <limits>

namespace lumacast {
namespace {

bool is_optional_whitespace(char c) {
    return c == ' ' || c == '\t';
}

std::string_view trim(std::string_view text) {
    while (!text.empty() && is_optional_whitespace(text.front()))
        text.remove_prefix(1);
    while (!text.empty() && is_optional_whitespace(text.back()))
        text.remove_suffix(1);
    return text;
}

bool equals_ignoring_case(std::string_view a, std::string_view b) {
    if (a.size() != b.size())
        return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        // ASCII-only case folding, which is enough for the unit name "bytes".
        auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c; };
        if (lower(a[i]) != lower(b[i]))
            return false;
    }
    return true;
}

// A position too large for 64 bits still lies past the end of any file, so it saturates
// instead of failing: "bytes=99999999999999999999-" is unsatisfiable, not malformed.
std::optional<std::uint64_t> parse_position(std::string_view digits) {
    if (digits.empty())
        return std::nullopt;
    std::uint64_t value = 0;
    constexpr auto max = std::numeric_limits<std::uint64_t>::max();
    for (char c : digits) {
        if (c < '0' || c > '9')
            return std::nullopt;
        auto digit = std::uint64_t(c - '0');
        // Once value exceeds (max - digit) / 10, value * 10 + digit would pass max, so it sticks
        // at max, and every later digit keeps it there.
        value = value > (max - digit) / 10 ? max : value * 10 + digit;
    }
    return value;
}

} // namespace

RangeRequest parse_range(std::optional<std::string_view> header, std::uint64_t size) {
    if (!header)
        return WholeFile{};
    auto equals = header->find('=');
    if (equals == std::string_view::npos || !equals_ignoring_case(trim(header->substr(0, equals)), "bytes"))
        return WholeFile{};
    auto range_set = trim(header->substr(equals + 1));
    // Several parts would need a multipart answer; a server may ignore the header instead.
    if (range_set.find(',') != std::string_view::npos)
        return WholeFile{};
    // The first dash splits the set: "5-" gives first "5" and an empty last, "-5" an empty first.
    auto dash = range_set.find('-');
    if (dash == std::string_view::npos)
        return WholeFile{};
    auto first_text = range_set.substr(0, dash);
    auto last_text = range_set.substr(dash + 1);

    if (first_text.empty()) {
        auto suffix = parse_position(last_text);
        if (!suffix)
            return WholeFile{};
        // A suffix of zero asks for no bytes, and an empty file has none to give.
        if (*suffix == 0 || size == 0)
            return UnsatisfiableRange{};
        // A suffix longer than the file takes all of it: for size 100, "-30" gives 70-99 and
        // "-500" gives 0-99.
        return ByteRange{*suffix >= size ? 0 : size - *suffix, size - 1};
    }

    auto first = parse_position(first_text);
    if (!first)
        return WholeFile{};
    std::optional<std::uint64_t> last;
    if (!last_text.empty()) {
        last = parse_position(last_text);
        // A reversed range such as "9-3" is malformed rather than unsatisfiable, so the header is
        // ignored.
        if (!last || *last < *first)
            return WholeFile{};
    }
    if (*first >= size)
        return UnsatisfiableRange{};
    // For size 100, "10-500" and "10-" both give 10-99, while "100-" was refused just above.
    return ByteRange{*first, last && *last < size ? *last : size - 1};
}

} // namespace lumacast
