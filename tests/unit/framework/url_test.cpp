/*
 * Checks Url::parse and to_string. The cases expect a scheme starting with a letter and folded to
 * lower case, a "//" authority with a non-empty host and no user part, and an optional port up to
 * 65535. A missing path becomes "/", and an IPv6 host is kept with its brackets. Query, fragment
 * and percent escapes are kept as written.
 */
#include "framework/values/url.hpp"

#include <gtest/gtest.h>

using lumacast::Url;

TEST(Url, ParsesAbsoluteAddresses) {
    struct Case {
        const char* text;
        const char* scheme;
        const char* host;
        std::optional<std::uint16_t> port;
        const char* path;
        const char* formatted;
    };
    // With no path, the formatted text gains "/". With no port, port stays empty rather than
    // taking the scheme's usual one.
    static const Case cases[] = {
        {"http://localhost:1420/", "http", "localhost", 1420, "/", "http://localhost:1420/"},
        {"http://127.0.0.1:1420", "http", "127.0.0.1", 1420, "/", "http://127.0.0.1:1420/"},
        {"HTTPS://example.org/a/b", "https", "example.org", std::nullopt, "/a/b", "https://example.org/a/b"},
        {"http://[::1]:8080/x", "http", "[::1]", 8080, "/x", "http://[::1]:8080/x"},
        {"http://[::1]/", "http", "[::1]", std::nullopt, "/", "http://[::1]/"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        auto url = Url::parse(c.text);
        ASSERT_TRUE(url) << url.error().message;
        EXPECT_EQ(url->scheme, c.scheme);
        EXPECT_EQ(url->host, c.host);
        EXPECT_EQ(url->port, c.port);
        EXPECT_EQ(url->path, c.path);
        EXPECT_EQ(url->to_string(), c.formatted);
    }
}

TEST(Url, KeepsQueryAndFragment) {
    auto url = Url::parse("http://localhost:1420/index.html?a=1#top");
    ASSERT_TRUE(url);
    EXPECT_EQ(url->path, "/index.html");
    EXPECT_EQ(url->query, "a=1");
    EXPECT_EQ(url->fragment, "top");
    EXPECT_EQ(url->to_string(), "http://localhost:1420/index.html?a=1#top");

    // Escapes stay as written, so the text form reads back as the same address.
    url = Url::parse("http://localhost/a%2Fb?x%20y#z%20w");
    ASSERT_TRUE(url);
    EXPECT_EQ(url->path, "/a%2Fb");
    EXPECT_EQ(url->query, "x%20y");
    EXPECT_EQ(url->fragment, "z%20w");
    // Parsing the formatted text must give back an equal Url, escapes included.
    auto again = Url::parse(url->to_string());
    ASSERT_TRUE(again);
    EXPECT_EQ(*again, *url);
}

TEST(Url, RejectsMalformedAddresses) {
    // Also refused: a port with letters, a space in the host, a newline in the path, a missing
    // closing bracket, and text right after one.
    static const char* const cases[] = {
        "",
        "localhost:1420",          // no "//" authority
        "://localhost/",           // no scheme
        "1http://localhost/",      // scheme must start with a letter
        "http:///path",            // no host
        "http://localhost:/",      // empty port
        "http://localhost:65536/", // port out of range
        "http://localhost:12a/",
        "http://local host/",
        "http://localhost/\n",
        "http://user@evil.example/", // user information is refused
        "http://[::1/",
        "http://[::1]x/",
        "http://[zzz]/",        // not an IPv6 address
        "http://localhost/%zz", // a broken escape
    };
    for (const char* text : cases) {
        SCOPED_TRACE(text);
        auto url = Url::parse(text);
        ASSERT_FALSE(url);
        // Every rejection's message must contain "invalid web address".
        EXPECT_NE(url.error().message.find("invalid web address"), std::string::npos);
    }
}
