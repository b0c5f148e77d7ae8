/*
 * Parses and prints version numbers of the form major.minor.patch, with optional pre-release and
 * build parts. It does the same for web addresses with a scheme, host, optional port, path, query
 * and fragment. Each parse takes one text and returns either a filled value or an error that
 * quotes the whole text; the first rule broken ends the parse. to_string rebuilds a text from the
 * parts, so a parsed value prints back in the same shape, with the scheme lower-cased.
 */
#include "context.hpp"

#include <charconv>
#include <limits>

namespace lumacast {

namespace {

// Plain ASCII range tests that do not depend on the C locale.
bool is_digit(char c) {
    return c >= '0' && c <= '9';
}
bool is_alpha(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

// A version number: decimal digits, no leading zero unless the number is 0, at most 2^64 - 1.
std::optional<std::uint64_t> parse_number(std::string_view text) {
    // Leading zeros are refused before from_chars, which would accept them: "01" fails, while "0"
    // and "10" pass.
    if (text.empty() || (text.size() > 1 && text[0] == '0'))
        return std::nullopt;
    std::uint64_t value = 0;
    // from_chars takes no sign and reports result_out_of_range above 2^64 - 1. Trailing
    // characters, as in "3x", leave end short of the text and fail too.
    auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc{} || end != text.data() + text.size())
        return std::nullopt;
    return value;
}

// Dot-separated, non-empty identifiers of [0-9A-Za-z-]. A purely numeric pre-release
// identifier may not have a leading zero.
bool valid_identifiers(std::string_view text, bool numeric_without_leading_zero) {
    // Walks one dot-separated part at a time. An empty text, a leading or trailing dot, or two
    // dots together give an empty part and fail.
    std::size_t start = 0;
    while (true) {
        std::size_t dot = text.find('.', start);
        std::string_view part = text.substr(start, dot == std::string_view::npos ? dot : dot - start);
        if (part.empty())
            return false;
        bool numeric = true;
        for (char c : part) {
            if (!is_digit(c) && !is_alpha(c) && c != '-')
                return false;
            numeric = numeric && is_digit(c);
        }
        // Only build metadata may keep leading zeros: "rc.01" is refused as a pre-release, but
        // "build.01" is accepted as a build.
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
Error bad_url(std::string_view text) {
    return Error{"invalid web address: " + std::string(text)};
}

} // namespace

// Splits from the end inward: the build after the first '+', then the pre-release after the first
// '-' of what is left, then the three numbers. For "1.2.3-rc.1+exp.7" the build is "exp.7", the
// pre-release is "rc.1", and "1.2.3" gives 1, 2 and 3.
Result<SemVer> SemVer::parse(std::string_view text) {
    SemVer version;
    std::string_view rest = text;

    if (auto plus = rest.find('+'); plus != std::string_view::npos) {
        version.build = std::string(rest.substr(plus + 1));
        rest = rest.substr(0, plus);
        if (!valid_identifiers(version.build, false))
            return bad_version(text);
    }
    // The build is cut off first, so a '-' inside the build stays in the build. Only the first
    // dash splits, so in "1.0.0-alpha-1" the pre-release is "alpha-1".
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

// Empty pre-release and build parts are left out, so a version parsed without them prints without
// '-' or '+'.
std::string SemVer::to_string() const {
    std::string text = std::to_string(major) + "." + std::to_string(minor) + "." + std::to_string(patch);
    if (!pre_release.empty())
        text += "-" + pre_release;
    if (!build.empty())
        text += "+" + build;
    return text;
}

Result<Url> Url::parse(std::string_view text) {
    // A space, a control character or DEL anywhere refuses the address; bytes above 0x7f pass.
    for (char c : text) {
        if (static_cast<unsigned char>(c) <= 0x20 || c == 0x7f)
            return bad_url(text);
    }

    Url url;
    auto colon = text.find(':');
    if (colon == std::string_view::npos || colon == 0 || !is_alpha(text[0]))
        return bad_url(text);
    for (char c : text.substr(0, colon)) {
        if (!is_alpha(c) && !is_digit(c) && c != '+' && c != '-' && c != '.')
            return bad_url(text);
        // The scheme is stored lower-cased: "HTTP" becomes "http".
        url.scheme += static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
    }

    std::string_view rest = text.substr(colon + 1);
    if (!rest.starts_with("//"))
        return bad_url(text);
    rest.remove_prefix(2);

    if (auto hash = rest.find('#'); hash != std::string_view::npos) {
        url.fragment = std::string(rest.substr(hash + 1));
        rest = rest.substr(0, hash);
    }
    // An empty query after '?' is kept as present and empty, so to_string writes the '?' back.
    if (auto question = rest.find('?'); question != std::string_view::npos) {
        url.query = std::string(rest.substr(question + 1));
        rest = rest.substr(0, question);
    }

    // The path keeps its leading slash; with no slash it stays empty.
    auto slash = rest.find('/');
    std::string_view authority = rest.substr(0, slash);
    if (slash != std::string_view::npos)
        url.path = std::string(rest.substr(slash));

    // User information is refused: a development server address has no use for it, and
    // an "@" in it is the classic way to make an address point somewhere unexpected.
    if (authority.find('@') != std::string_view::npos)
        return bad_url(text);

    std::string_view host = authority;
    std::size_t port_colon = std::string_view::npos;
    // A bracketed host keeps its brackets and may be followed only by ':' and a port: "[::1]:8080"
    // passes, while "[::1]x" and "[::1" fail.
    if (authority.starts_with("[")) {
        auto close = authority.find(']');
        if (close == std::string_view::npos)
            return bad_url(text);
        host = authority.substr(0, close + 1);
        if (close + 1 < authority.size()) {
            if (authority[close + 1] != ':')
                return bad_url(text);
            port_colon = close + 1;
        }
    } else if (auto last = authority.rfind(':'); last != std::string_view::npos) {
        host = authority.substr(0, last);
        port_colon = last;
    }
    // An empty authority, a bare ":80" or "[]" leaves no host and fails.
    if (host.empty() || (host.size() == 2 && host == "[]"))
        return bad_url(text);
    url.host = std::string(host);

    if (port_colon != std::string_view::npos) {
        std::string_view port = authority.substr(port_colon + 1);
        unsigned value = 0;
        auto [end, error] = std::from_chars(port.data(), port.data() + port.size(), value);
        // The port must be all digits and at most 65535: "host:" and "host:70000" fail, while
        // "host:0" passes.
        if (port.empty() || error != std::errc{} || end != port.data() + port.size() ||
            value > std::numeric_limits<std::uint16_t>::max())
            return bad_url(text);
        url.port = static_cast<std::uint16_t>(value);
    }
    return url;
}

// Writes the parts back in order; an absent port, query or fragment adds nothing.
std::string Url::to_string() const {
    std::string text = scheme + "://" + host;
    if (port)
        text += ":" + std::to_string(*port);
    text += path;
    if (query)
        text += "?" + *query;
    if (fragment)
        text += "#" + *fragment;
    return text;
}

} // namespace lumacast
