/*
 * Parses an absolute web address by hand into scheme, host, optional port, path, query and
 * fragment, and `to_string` joins those parts back in the same order. Parsing cuts the text from
 * the outside in: it takes the scheme before the first colon, requires "//", strips the fragment
 * and then the query, splits the path off at the first slash, and finally splits the remaining
 * authority into host and port.
 */
#include "url.hpp"

#include <charconv>
#include <limits>

namespace lumacast {

namespace {

bool is_digit(char c) {
    return c >= '0' && c <= '9';
}
bool is_alpha(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

Error bad_url(std::string_view text) {
    return Error{"invalid web address: " + std::string(text)};
}

} // namespace

Result<Url> Url::parse(std::string_view text) {
    // The cast makes bytes of 0x80 and above compare as large values, so non-ASCII bytes pass this
    // check.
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
        // Only ASCII capitals are folded, so "HTTP" is stored as "http".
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
    if (auto question = rest.find('?'); question != std::string_view::npos) {
        url.query = std::string(rest.substr(question + 1));
        rest = rest.substr(0, question);
    }

    auto slash = rest.find('/');
    // With no slash, `substr(0, npos)` keeps the whole rest as the authority and the path is left
    // untouched.
    std::string_view authority = rest.substr(0, slash);
    if (slash != std::string_view::npos)
        url.path = std::string(rest.substr(slash));

    // User information is refused: a development server address has no use for it, and
    // an "@" in it is the classic way to make an address point somewhere unexpected.
    if (authority.find('@') != std::string_view::npos)
        return bad_url(text);

    std::string_view host = authority;
    std::size_t port_colon = std::string_view::npos;
    if (authority.starts_with("[")) {
        // For "[::1]:8080", close is 4, the host is "[::1]" with its brackets, and the port text
        // starts after the colon at 5; any other character after "]" is refused.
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
        // For "localhost:1420", the last colon at 9 gives host "localhost" and port "1420".
        host = authority.substr(0, last);
        port_colon = last;
    }
    // This refuses ":80", which leaves an empty host, and "[]" on its own.
    if (host.empty() || (host.size() == 2 && host == "[]"))
        return bad_url(text);
    url.host = std::string(host);

    if (port_colon != std::string_view::npos) {
        std::string_view port = authority.substr(port_colon + 1);
        unsigned value = 0;
        auto [end, error] = std::from_chars(port.data(), port.data() + port.size(), value);
        // "host:" (empty port), "80x" (trailing text) and "65536" (above 65535) are all refused.
        if (port.empty() || error != std::errc{} || end != port.data() + port.size() ||
            value > std::numeric_limits<std::uint16_t>::max())
            return bad_url(text);
        url.port = static_cast<std::uint16_t>(value);
    }
    return url;
}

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
