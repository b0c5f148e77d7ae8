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
// What is left when the operator's screen goes: the projector alone, moved to (0, 0).
const Display dummy1_alone = display("DUMMY1", 0, 0, 1280, 1024);

struct TargetCase {
    const char* title;
    std::optional<std::string> placed_on; // the record's display
    std::vector<Display> left;            // the displays left
    std::optional<std::string> target;    // none: the automatic choice
};

const TargetCase target_cases[] = {
    {"another display goes: back on the display the output is on", "DUMMY1", {dummy0, dummy1}, "DUMMY1"},
    {"the framed output stays on the primary display", "DUMMY0", {dummy0, dummy1}, "DUMMY0"},
    {"the primary display goes: the output stays on its display, wherever that has moved",
     "DUMMY2",
     {dummy1_alone, display("DUMMY2", 1280, 0, 1280, 1024)},
     "DUMMY2"},
    {"the display that held the output goes: the automatic choice", "DUMMY2", {dummy0, dummy1}, std::nullopt},
    {"the display that held the output is the only one left: the automatic choice",
     "DUMMY1",
     {dummy1_alone},
     std::nullopt},
    {"another display is the only one left: the automatic choice", "DUMMY1", {dummy0}, std::nullopt},
    {"no display left", "DUMMY1", {}, std::nullopt},
    {"never placed: the automatic choice", std::nullopt, {dummy0, dummy1}, std::nullopt},
    {"last placed on a display that reports no name: the automatic choice",
     std::nullopt,
     {dummy0, display(std::nullopt, 1920, 0, 1280, 1024)},
     std::nullopt},
    {"names compare exactly", "dummy1", {dummy0, dummy1}, std::nullopt},
};

TEST(OnDisplayRemoved, TargetIsTheLastDisplayWhileItIsThereBesideAnother) {
    for (const TargetCase& test : target_cases) {
        SCOPED_TRACE(test.title);
        EXPECT_EQ(target_after_removal(PlacementRecord{test.placed_on}, test.left), test.target);
    }
}

struct RemovalCase {
    const char* title;
    // The displays while the output was placed, the primary one first; none: never placed.
    std::vector<Display> before;
    std::optional<std::string> placed_on; // the name that placement asked for; none: automatic
    std::vector<Display> after;           // the displays left, the primary one first
    bool primary_left;                    // whether the first of them is the primary display
    Operations operations;                // what the removal does to the output window
};

const RemovalCase removal_cases[] = {
    {"the display that held the fullscreen output goes: a framed window on the one left",
     {dummy0, dummy1},
     std::nullopt,
     {dummy0},
     true,
     windowed_on_dummy0},
    {"the same on the left of the primary display, at negative coordinates",
     {dummy0, left_of_dummy0},
     std::nullopt,
     {dummy0},
     true,
     windowed_on_dummy0},
    {"the operator's screen goes under the console: a framed window on the projector at (0, 0)",
     {dummy0, dummy1},
     std::nullopt,
     {dummy1_alone},
     true,
     windowed_at("160,242")},
    {"the same when the projector was chosen by name",
     {dummy0, dummy1},
     "DUMMY1",
     {dummy1_alone},
     true,
     windowed_at("160,242")},
    {"of three displays the one with the output goes: the automatic choice finds the other",
     {dummy0, dummy1, dummy2},
     "DUMMY2",
     {dummy0, dummy1},
     true,
     fullscreen_on_dummy1},
    {"the primary display goes under the framed output: a framed window on the one left",
     {dummy0, dummy1},
     "DUMMY0",
     {dummy1},
     false,
     windowed_at("2080,242")},
    {"of three the display chosen by name stays: fullscreen on it again",
     {dummy0, dummy1, dummy2},
     "DUMMY1",
     {dummy0, dummy1},
     true,
     fullscreen_on_dummy1},
    {"of three the display the automatic choice took stays: fullscreen on it again",
     {dummy0, dummy1, dummy2},
     std::nullopt,
     {dummy0, dummy1},
     true,
     fullscreen_on_dummy1},
    {"of three the primary display goes, and the display the output is on holds (0, 0) now",
     {dummy0, dummy1, dummy2},
     std::nullopt,
     {dummy1_alone, display("DUMMY2", 1280, 0, 1280, 1024)},
     true,
     windowed_at("160,242")},
    {"the framed output on the primary display stays there when a third display goes",
     {dummy0, dummy1, dummy2},
     "DUMMY0",
     {dummy0, dummy1},
     true,
     windowed_on_dummy0},
    {"the display beside the framed output goes: a framed window again, on the one left",
     {dummy0, dummy1},
     "DUMMY0",
     {dummy0},
     true,
     windowed_on_dummy0},
    {"the output was never placed: the automatic choice",
     {},
     std::nullopt,
     {dummy0, dummy1},
     true,
     fullscreen_on_dummy1},
};

TEST(OnDisplayRemoved, PlacesTheOutputAgainWhicheverDisplayGoes) {
    for (const RemovalCase& test : removal_cases) {
        SCOPED_TRACE(test.title);
        FakeApp app;
        PlacementRecord record;
        if (!test.before.empty()) {
            app.set_displays(test.before, 0);
            ASSERT_TRUE(place_output_window(app, test.placed_on, record));
        }
        app.set_displays(test.after, test.primary_left ? std::optional<std::size_t>(0) : std::nullopt);
        app.output.operations.clear();

        on_display_removed(app, record);

        EXPECT_EQ(app.output.operations, test.operations);
    }
}

// The page's placement and the removal both run on the main loop, in either order.
TEST(OnDisplayRemoved, APagePlacementBeforeTheHostHearsOfTheRemovalDecides) {
    FakeApp app;
    PlacementRecord record;
    app.set_displays({dummy0, dummy1}, 0);
    ASSERT_TRUE(place_output_window(app, std::nullopt, record));
    app.set_displays({dummy0}, 0);

    // The console has already put the output on the display that is left: the removal puts
    // it there again, the same way.
    ASSERT_TRUE(place_output_window(app, std::nullopt, record));
    app.output.operations.clear();
    on_display_removed(app, record);
    EXPECT_EQ(app.output.operations, windowed_on_dummy0);

    // The console put it back on the display as it went, while the list still held it: the
    // removal that follows takes it off again.
    app.set_displays({dummy0, dummy1}, 0);
    ASSERT_TRUE(place_output_window(app, "DUMMY1", record));
    app.set_displays({dummy0}, 0);
    app.output.operations.clear();
    on_display_removed(app, record);
    EXPECT_EQ(app.output.operations, windowed_on_dummy0);
}

TEST(OnDisplayRemoved, AClosedOutputWindowIsLeftAloneAndNothingIsQueried) {
    FakeApp app;
    PlacementRecord record;
    app.set_displays({dummy0, dummy1}, 0);
    ASSERT_TRUE(place_output_window(app, std::nullopt, record));
    app.output_open = false;
    app.screens.queries.clear();
    app.output.operations.clear();

    on_display_removed(app, record);

    EXPECT_EQ(app.output.operations, Operations{});
    EXPECT_EQ(app.screens.queries, std::vector<std::string>{});
}

TEST(OnDisplayRemoved, AFailedDisplayQueryLeavesTheWindowAlone) {
    FakeApp app;
    PlacementRecord record;
    app.set_displays({dummy0, dummy1}, 0);
    ASSERT_TRUE(place_output_window(app, std::nullopt, record));
    app.output.operations.clear();
    app.screens.list_error = "cannot reach the display server";

    on_display_removed(app, record);

    EXPECT_EQ(app.output.operations, Operations{});
    EXPECT_EQ(record.display_name, "DUMMY1");
}

} // namespace
} // namespace lumacast
