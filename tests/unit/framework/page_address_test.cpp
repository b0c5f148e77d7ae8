/*
 * Checks is_page_address and page_address. The cases expect an address to be a page only under the
 * exact lower-case lumacast scheme, with host localhost followed by a slash, and a relative page
 * name to be placed under that root.
 */
#include "framework/pages/page_address.hpp"

#include <gtest/gtest.h>

namespace lumacast {
namespace {

TEST(PageScheme, OnlyAddressesUnderTheHostsOwnOriginArePages) {
    struct Case {
        const char* uri;
        bool page;
    };
    // No trailing slash after the host is refused. Hosts that merely begin with localhost, such as
    // localhostx or localhost.example.com, are refused. The upper-case scheme is refused, so the
    // scheme match is case-sensitive.
    const Case cases[] = {
        {"lumacast://localhost/index.html", true},
        {"lumacast://localhost/assets/main.js", true},
        {"lumacast://localhost/", true},
        {"lumacast://localhost", false},
        {"lumacast://localhost.example.com/index.html", false},
        {"lumacast://localhostx/index.html", false},
        {"lumacast://other/index.html", false},
        {"LUMACAST://localhost/index.html", false},
        {"https://localhost/index.html", false},
        {"http://127.0.0.1:1420/", false},
        {"about:blank", false},
        {"", false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(is_page_address(c.uri), c.page) << c.uri;
    // A null pointer must give false rather than being read.
    EXPECT_FALSE(is_page_address(nullptr));
}

TEST(PageScheme, AWindowsPageOpensUnderTheRootOfTheScheme) {
    EXPECT_EQ(page_address("index.html"), "lumacast://localhost/index.html");
    EXPECT_EQ(page_address("output.html"), "lumacast://localhost/output.html");
    // A leading slash is not doubled after the host.
    EXPECT_EQ(page_address("/output.html"), "lumacast://localhost/output.html");
    EXPECT_EQ(page_address("sub/page.html"), "lumacast://localhost/sub/page.html");
    // An absolute address is opened as it is (and the navigation rules then decide).
    EXPECT_EQ(page_address("http://localhost:1420/"), "http://localhost:1420/");
}

} // namespace
} // namespace lumacast
