#include "src/on_display_removed.hpp"

#include "src/place_output_window.hpp"

#include "tests/support/fake_platform.hpp"
#include "tests/support/placements.hpp"

#include <gtest/gtest.h>

namespace lumacast {
namespace {

// The fakes, the test server's two monitors and the operations of a placement on each.
using namespace testing;

const Display dummy2 = display("DUMMY2", 3200, 0, 1280, 1024);
const Display left_of_dummy0 = display("DUMMY1", -1280, 0, 1280, 1024);

struct RemovalCase {
    const char* title;
    // The displays while the output was placed, the primary one first; none: never placed.
    std::vector<Display> before;
    std::optional<std::string> placed_on; // the name that placement asked for; none: automatic
    std::vector<Display> after;           // the displays left, the primary one first
    bool primary_left;                    // whether the first of them is the primary display
    Display removed;
    Operations operations; // what the removal does to the output window
};

const RemovalCase removal_cases[] = {
    {"the display that held the fullscreen output goes: a framed window on the one left",
     {dummy0, dummy1},
     std::nullopt,
     {dummy0},
     true,
     dummy1,
     windowed_on_dummy0},
    {"the same on the left of the primary display, at negative coordinates",
     {dummy0, left_of_dummy0},
     std::nullopt,
     {dummy0},
     true,
     left_of_dummy0,
     windowed_on_dummy0},
    {"of three displays the one with the output goes: the automatic choice finds the other",
     {dummy0, dummy1, dummy2},
     "DUMMY2",
     {dummy0, dummy1},
     true,
     dummy2,
     fullscreen_on_dummy1},
    {"the primary display goes under the framed output: a framed window on the one left",
     {dummy0, dummy1},
     "DUMMY0",
     {dummy1},
     false,
     dummy0,
     windowed_at("2080,242")},
    {"a display that did not hold the output goes: nothing",
     {dummy0, dummy1, dummy2},
     "DUMMY1",
     {dummy0, dummy1},
     true,
     dummy2,
     {}},
    {"the display beside the framed output goes: nothing",
     {dummy0, dummy1},
     "DUMMY0",
     {dummy0},
     true,
     dummy1,
     {}},
    {"the output was never placed: nothing", {}, std::nullopt, {dummy0}, true, dummy1, {}},
};

TEST(OnDisplayRemoved, PlacesTheOutputAgainOnlyWhenItsDisplayGoes) {
    for (const RemovalCase& test : removal_cases) {
        SCOPED_TRACE(test.title);
        FakeApp app;
        if (!test.before.empty()) {
            app.set_displays(test.before, 0);
            ASSERT_TRUE(place_output_window(app, test.placed_on));
        }
        app.set_displays(test.after, test.primary_left ? std::optional<std::size_t>(0) : std::nullopt);
        app.output.operations.clear();
        app.screens.queries.clear();

        on_display_removed(app, test.removed);

        EXPECT_EQ(app.output.operations, test.operations);
        // Nothing is asked of the system when the removal does not concern the output.
        EXPECT_EQ(app.screens.queries.empty(), test.operations.empty());
    }
}

// The page's placement and the removal both run on the main loop, in either order.
TEST(OnDisplayRemoved, APagePlacementBeforeTheHostHearsOfTheRemovalDecides) {
    FakeApp app;
    app.set_displays({dummy0, dummy1}, 0);
    ASSERT_TRUE(place_output_window(app, std::nullopt));
    app.set_displays({dummy0}, 0);

    // The console has already put the output on the display that is left.
    ASSERT_TRUE(place_output_window(app, std::nullopt));
    app.output.operations.clear();
    on_display_removed(app, dummy1);
    EXPECT_EQ(app.output.operations, Operations{});

    // The console put it back on the display as it went, while the list still held it: the
    // removal that follows takes it off again.
    app.set_displays({dummy0, dummy1}, 0);
    ASSERT_TRUE(place_output_window(app, "DUMMY1"));
    app.set_displays({dummy0}, 0);
    app.output.operations.clear();
    on_display_removed(app, dummy1);
    EXPECT_EQ(app.output.operations, windowed_on_dummy0);
}

TEST(OnDisplayRemoved, AClosedOutputWindowIsLeftAloneAndNothingIsQueried) {
    FakeApp app;
    app.set_displays({dummy0, dummy1}, 0);
    ASSERT_TRUE(place_output_window(app, std::nullopt));
    app.output_open = false;
    app.screens.queries.clear();
    app.output.operations.clear();

    on_display_removed(app, dummy1);

    EXPECT_EQ(app.output.operations, Operations{});
    EXPECT_EQ(app.screens.queries, std::vector<std::string>{});
}

} // namespace
} // namespace lumacast
