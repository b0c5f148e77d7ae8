/*
 * Checks list_displays, which reads the display list and then the primary display from the app and
 * returns one DisplayInfo per listed display, in the listed order. Each case sets both directly on
 * the fake's screens and compares the whole result; the last test makes each query fail in turn
 * and expects that query's text as the error.
 */
#include "src/list_displays.hpp"

#include "tests/support/fake_platform.hpp"
#include "tests/support/placements.hpp"

#include <gtest/gtest.h>

namespace lumacast {
namespace {

using testing::display;
using testing::dummy0;
using testing::dummy1;
using testing::FakeApp;

// One listing scenario; each expected entry reads name, primary flag, x, y, width, height.
struct ListCase {
    const char* title;
    std::vector<Display> displays;
    std::optional<Display> primary;
    std::vector<DisplayInfo> expected;
};

// The primary flag is exact equality between an entry's listed name and the primary display's
// reported name. A nameless display is listed as "Unknown" and compared under that name, so a
// primary reporting "Unknown" marks it, while a nameless primary has no name to compare and marks
// nothing. With dummy0 as primary, "dummy0" and "DUMMY0 " therefore both stay false.
const ListCase list_cases[] = {
    {"no displays: an empty list", {}, std::nullopt, {}},
    {"one display, the primary one", {dummy0}, dummy0, {{"DUMMY0", true, 0, 0, 1920, 1080}}},
    {"two displays in the system's order",
     {dummy0, dummy1},
     dummy0,
     {{"DUMMY0", true, 0, 0, 1920, 1080}, {"DUMMY1", false, 1920, 0, 1280, 1024}}},
    {"the primary enumerated second stays second",
     {dummy1, dummy0},
     dummy0,
     {{"DUMMY1", false, 1920, 0, 1280, 1024}, {"DUMMY0", true, 0, 0, 1920, 1080}}},
    {"two displays with the primary's name are both primary",
     {display("X", 0, 0, 1920, 1080), display("X", 1920, 0, 1280, 1024)},
     display("X", 0, 0, 1920, 1080),
     {{"X", true, 0, 0, 1920, 1080}, {"X", true, 1920, 0, 1280, 1024}}},
    {"a nameless display is listed as \"Unknown\", not primary",
     {dummy0, display(std::nullopt, -1920, 0, 1920, 1080)},
     dummy0,
     {{"DUMMY0", true, 0, 0, 1920, 1080}, {"Unknown", false, -1920, 0, 1920, 1080}}},
    {"a nameless primary marks nothing, not even the display listed as \"Unknown\"",
     {display(std::nullopt, 0, 0, 1920, 1080), dummy1},
     display(std::nullopt, 0, 0, 1920, 1080),
     {{"Unknown", false, 0, 0, 1920, 1080}, {"DUMMY1", false, 1920, 0, 1280, 1024}}},
    {"a primary that reports \"Unknown\" marks the nameless displays",
     {display(std::nullopt, 0, 0, 1920, 1080), display("Unknown", 1920, 0, 1280, 1024)},
     display("Unknown", 1920, 0, 1280, 1024),
     {{"Unknown", true, 0, 0, 1920, 1080}, {"Unknown", true, 1920, 0, 1280, 1024}}},
    {"an empty name stays empty and is primary only beside an empty primary name",
     {display("", 0, 0, 1920, 1080), dummy1},
     dummy1,
     {{"", false, 0, 0, 1920, 1080}, {"DUMMY1", true, 1920, 0, 1280, 1024}}},
    {"no primary display: nothing is primary",
     {dummy0, dummy1},
     std::nullopt,
     {{"DUMMY0", false, 0, 0, 1920, 1080}, {"DUMMY1", false, 1920, 0, 1280, 1024}}},
    {"names compare exactly",
     {display("dummy0", 0, 0, 1920, 1080), display("DUMMY0 ", 0, -1080, 1920, 1080)},
     dummy0,
     {{"dummy0", false, 0, 0, 1920, 1080}, {"DUMMY0 ", false, 0, -1080, 1920, 1080}}},
};

TEST(ListDisplays, BuildsOneEntryPerDisplayAndMarksThePrimaryByName) {
    for (const ListCase& c : list_cases) {
        SCOPED_TRACE(c.title);
        FakeApp app;
        app.screens.list = c.displays;
        app.screens.primary = c.primary;

        // The Result holds either the list or an error carrying a message.
        Result<std::vector<DisplayInfo>> listed = list_displays(app);

        // The error text is printed when a case fails, to show which query broke.
        ASSERT_TRUE(listed.ok()) << listed.error().message;
        EXPECT_EQ(*listed, c.expected);
        // Listing never touches a window.
        EXPECT_TRUE(app.looked_up.empty());
    }
}

TEST(ListDisplays, FailedQueriesAnswerTheirTextAndNoList) {
    FakeApp app;
    // Index 0 makes dummy0 the primary display, so only the list query is set to fail.
    app.set_displays({dummy0, dummy1}, 0);
    app.screens.list_error = "display list unavailable";
    Result<std::vector<DisplayInfo>> listed = list_displays(app);
    ASSERT_FALSE(listed.ok());
    EXPECT_EQ(listed.error().message, "display list unavailable");
    // The primary display is not asked for once the list has failed.
    EXPECT_EQ(app.screens.queries, (std::vector<std::string>{"displays"}));

    // A fresh fake whose list succeeds while only the primary query fails.
    FakeApp second;
    second.set_displays({dummy0, dummy1}, 0);
    second.screens.primary_error = "primary unavailable";
    listed = list_displays(second);
    ASSERT_FALSE(listed.ok());
    EXPECT_EQ(listed.error().message, "primary unavailable");
}

} // namespace
} // namespace lumacast
