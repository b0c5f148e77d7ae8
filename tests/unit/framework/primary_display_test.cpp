/*
 * Checks primary_display_of on lists built by the test-support display helper. The cases expect it
 * to pick the display at the index the system names while that index is in range. Otherwise it
 * picks the first display whose area holds the point (0, 0), and failing that, none.
 */
#include "framework/platform/primary_display.hpp"

#include "tests/support/fake_platform.hpp"

#include <gtest/gtest.h>

namespace lumacast {
namespace {

using testing::display;

struct PrimaryCase {
    const char* title;
    std::vector<Display> displays;
    std::optional<std::size_t> named;
    std::optional<Display> expected;
};

// The second screen to the left of the primary one: the primary does not hold (0, 0).
const Display projector = display("DUMMY1", 0, 0, 1280, 1024);
const Display desk = display("DUMMY0", 1280, 0, 1920, 1080);

// B spans x from -100 to 1820 and y from -50 to 1030, so it holds the origin. L spans -1920 up to
// but not including 0, so only R holds it: the right and bottom edges are excluded. Index 2 is
// past a two-entry list and falls back to the origin rule.
const PrimaryCase primary_cases[] = {
    {"the display the system names, though another holds (0, 0)", {projector, desk}, 1, desk},
    {"the display the system names, listed first", {desk, projector}, 0, desk},
    {"none named: the display that holds (0, 0)", {desk, projector}, std::nullopt, projector},
    {"none named: a display reaching over (0, 0) from the top left",
     {display("A", 1920, 0, 1920, 1080), display("B", -100, -50, 1920, 1080)},
     std::nullopt,
     display("B", -100, -50, 1920, 1080)},
    {"none named: a display that ends at 0 does not hold it",
     {display("L", -1920, 0, 1920, 1080), display("R", 0, 0, 1920, 1080)},
     std::nullopt,
     display("R", 0, 0, 1920, 1080)},
    {"none named: of two displays at (0, 0), the first",
     {projector, display("M", 0, 0, 1920, 1080)},
     std::nullopt,
     projector},
    {"none named and none at (0, 0): no primary",
     {display("A", 10, 0, 800, 600)},
     std::nullopt,
     std::nullopt},
    {"a named index past the list counts as none named", {desk, projector}, 2, projector},
    {"a nameless display named primary is primary",
     {display(std::nullopt, 1280, 0, 800, 600), projector},
     0,
     display(std::nullopt, 1280, 0, 800, 600)},
    {"no displays: no primary", {}, std::nullopt, std::nullopt},
    {"a zero-sized display at the origin holds nothing",
     {display("Z", 0, 0, 0, 0)},
     std::nullopt,
     std::nullopt},
};

TEST(PrimaryDisplay, NamedBeforeOrigin) {
    for (const PrimaryCase& c : primary_cases) {
        SCOPED_TRACE(c.title);
        // Comparing the optionals checks both that a display was found and which one.
        EXPECT_EQ(primary_display_of(c.displays, c.named), c.expected);
    }
}

} // namespace
} // namespace lumacast
