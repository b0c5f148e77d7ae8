#include "framework/values/url.hpp"

#include <glib.h>

#include <string>

namespace lumacast {

namespace {

Error bad_url(std::string_view text) {
    return Error{"invalid web address: " + std::string(text)};
}

} // namespace

Result<Url> Url::parse(std::string_view text) {
    // GLib escapes spaces and control characters where it meets them (and stops at a NUL);
    // in an address written by hand they are a mistake.
    for (char c : text) {
        if (static_cast<unsigned char>(c) <= 0x20 || c == 0x7f)
            return bad_url(text);
    }
    const std::string owned(text);
    g_autoptr(GUri) uri = g_uri_parse(owned.c_str(), G_URI_FLAGS_ENCODED, nullptr);
    if (!uri || !g_uri_get_host(uri) || !*g_uri_get_host(uri))
        return bad_url(text);
    // User information is refused: a development server address has no use for it, and
    // an "@" in it is the classic way to make an address point somewhere unexpected.
    if (g_uri_get_userinfo(uri))
        return bad_url(text);

    // GLib reads "host:" as no port at all; a colon without its number is refused.
    std::string_view authority = text.substr(text.find("//") + 2);
    if (authority.substr(0, authority.find_first_of("/?#")).ends_with(':'))
        return bad_url(text);

    Url url;
    url.scheme = g_uri_get_scheme(uri);
    url.host = g_uri_get_host(uri);
    // GLib hands an IPv6 host back without the brackets the text form needs.
    if (url.host.find(':') != std::string::npos)
        url.host = "[" + url.host + "]";
    if (g_uri_get_port(uri) >= 0)
        url.port = static_cast<std::uint16_t>(g_uri_get_port(uri));
    if (*g_uri_get_path(uri))
        url.path = g_uri_get_path(uri);
    if (const char* query = g_uri_get_query(uri))
        url.query = query;
    // GLib 2.74 unescapes the fragment even when asked not to; the text's own is kept.
    if (auto hash = text.find('#'); hash != std::string_view::npos)
        url.fragment = std::string(text.substr(hash + 1));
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
