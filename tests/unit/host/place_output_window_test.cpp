/*
 * Checks place_output_window, which finds the output window, asks for the display list and then
 * the primary display, picks a target and a mode, sends window operations in a fixed order and
 * keeps the target's reported name in the PlacementRecord. The fake app logs each lookup, query
 * and window operation as text, so every test compares exact sequences, with the common ones taken
 * from the placements support header. A failure at any stage comes back as the Result's error
 * text; the tests check how far the calls got before it, and which display the record still holds
 * afterwards.
 */
#include "src/place_output_window.hpp"

#include "tests/support/fake_platform.hpp"
#include "tests/support/placements.hpp"

#include <gtest/gtest.h>

namespace lumacast {
namespace {

using testing::display;
using testing::dummy0;
using testing::dummy1;
using testing::FakeApp;
using testing::fullscreen_on_dummy1;
using testing::Operations;
using testing::windowed_at;
using testing::windowed_on_dummy0;

// One placement scenario: the displays as the system lists them, the primary display the fake
// reports (none: its query yields nothing) and the name the page asked for (none: the automatic
// choice).
struct PlacementCase {
    const char* title;
    std::vector<Display> displays;
    std::optional<Display> primary;
    std::optional<std::string> display_name;
    // The window operations the fake must have logged, in order; empty when the placement fails
    // before touching the window.
    Operations operations;
    // Either the answer or the error text.
    std::optional<PlaceInfo> answer;
    // Left empty by the cases that expect an answer.
    std::string error = {};
};

// The automatic choice takes the first display reporting a name other than the primary display's,
// fullscreen; with no primary name or no such display, the first one listed, windowed. A name
// picks the first display reporting exactly that name, fullscreen only when a known primary has
// another name. The single-display flag is true only with one display listed. Windowed offsets fit
// a 960 by 540 window centred and clamped at zero: on 1280 x 1024 at (1920, 0) that is (1920 +
// 160, 0 + 242), hence "2080,242".
const PlacementCase placement_cases[] = {
    {"two displays, automatic choice: fullscreen on the second",
     {dummy0, dummy1},
     dummy0,
     std::nullopt,
     fullscreen_on_dummy1,
     PlaceInfo{"DUMMY1", true, false, 1920, 0, 1280, 1024}},
    {"two displays, the second by name",
     {dummy0, dummy1},
     dummy0,
     "DUMMY1",
     fullscreen_on_dummy1,
     PlaceInfo{"DUMMY1", true, false, 1920, 0, 1280, 1024}},
    {"two displays, the primary by name: windowed there",
     {dummy0, dummy1},
     dummy0,
     "DUMMY0",
     windowed_on_dummy0,
     PlaceInfo{"DUMMY0", false, false, 0, 0, 1920, 1080}},
    {"the primary enumerated after the other display keeps the automatic choice",
     {dummy1, dummy0},
     dummy0,
     std::nullopt,
     fullscreen_on_dummy1,
     PlaceInfo{"DUMMY1", true, false, 1920, 0, 1280, 1024}},
    {"one display, automatic choice",
     {dummy0},
     dummy0,
     std::nullopt,
     windowed_on_dummy0,
     PlaceInfo{"DUMMY0", false, true, 0, 0, 1920, 1080}},
    {"one display, by name",
     {dummy0},
     dummy0,
     "DUMMY0",
     windowed_on_dummy0,
     PlaceInfo{"DUMMY0", false, true, 0, 0, 1920, 1080}},
    {"1601 x 901: the remainders of the halving are dropped",
     {display("A", 0, 0, 1601, 901)},
     display("A", 0, 0, 1601, 901),
     std::nullopt,
     windowed_at("320,180"),
     PlaceInfo{"A", false, true, 0, 0, 1601, 901}},
    {"800 x 600 at (-800, 0): no offset along the axis where the display is not larger",
     {display("A", -800, 0, 800, 600)},
     display("A", -800, 0, 800, 600),
     std::nullopt,
     windowed_at("-800,30"),
     PlaceInfo{"A", false, true, -800, 0, 800, 600}},
    {"no display at all", {}, std::nullopt, std::nullopt, {}, std::nullopt, "No monitors found"},
    {"no display, with a name", {}, std::nullopt, "DUMMY0", {}, std::nullopt, "No monitors found"},
    {"an unknown name leaves the window untouched",
     {dummy0, dummy1},
     dummy0,
     "DUMMY2",
     {},
     std::nullopt,
     "Target monitor not found"},
    {"names compare exactly: letter case",
     {dummy0, dummy1},
     dummy0,
     "dummy1",
     {},
     std::nullopt,
     "Target monitor not found"},
    {"names compare exactly: a trailing blank",
     {dummy0, dummy1},
     dummy0,
     "DUMMY1 ",
     {},
     std::nullopt,
     "Target monitor not found"},
    {"two displays with one name: a name picks the first of them",
     {display("X", 0, 0, 1920, 1080), display("X", 1920, 0, 1280, 1024), display("Y", 3200, 0, 1280, 1024)},
     display("X", 0, 0, 1920, 1080),
     "X",
     windowed_on_dummy0,
     PlaceInfo{"X", false, false, 0, 0, 1920, 1080}},
    {"two displays with the primary's name: the automatic choice passes over both",
     {display("X", 0, 0, 1920, 1080), display("X", 1920, 0, 1280, 1024), display("Y", 3200, 0, 1280, 1024)},
     display("X", 0, 0, 1920, 1080),
     std::nullopt,
     {"fullscreen off", "decorations off", "on top on", "move 3200,0", "resize 1280x1024", "fullscreen on",
      "show"},
     PlaceInfo{"Y", true, false, 3200, 0, 1280, 1024}},
    {"every named display has the primary's name: the first one, windowed",
     {display("X", 0, 0, 1920, 1080), display("X", 1920, 0, 1280, 1024)},
     display("X", 0, 0, 1920, 1080),
     std::nullopt,
     windowed_on_dummy0,
     PlaceInfo{"X", false, false, 0, 0, 1920, 1080}},
    {"no primary display: the automatic choice takes the first display, windowed",
     {dummy0, dummy1},
     std::nullopt,
     std::nullopt,
     windowed_on_dummy0,
     PlaceInfo{"DUMMY0", false, false, 0, 0, 1920, 1080}},
    {"a primary display without a name: the first display, windowed",
     {dummy0, dummy1},
     display(std::nullopt, 0, 0, 1920, 1080),
     std::nullopt,
     windowed_on_dummy0,
     PlaceInfo{"DUMMY0", false, false, 0, 0, 1920, 1080}},
    {"primary name unavailable, a name given: that display, windowed",
     {dummy0, dummy1},
     std::nullopt,
     "DUMMY1",
     windowed_at("2080,242"),
     PlaceInfo{"DUMMY1", false, false, 1920, 0, 1280, 1024}},
    {"\"Unknown\" does not match a display that reports no name",
     {dummy0, display(std::nullopt, 1920, 0, 1280, 1024)},
     dummy0,
     "Unknown",
     {},
     std::nullopt,
     "Target monitor not found"},
    {"\"Unknown\" matches a display that reports that very name",
     {dummy0, display("Unknown", 1920, 0, 1280, 1024)},
     dummy0,
     "Unknown",
     fullscreen_on_dummy1,
     PlaceInfo{"Unknown", true, false, 1920, 0, 1280, 1024}},
    {"a nameless display is never taken as the other display",
     {dummy0, display(std::nullopt, 1920, 0, 1280, 1024)},
     dummy0,
     std::nullopt,
     windowed_on_dummy0,
     PlaceInfo{"DUMMY0", false, false, 0, 0, 1920, 1080}},
    {"a nameless target through the automatic choice is \"Unknown\", windowed",
     {display(std::nullopt, 1920, 0, 1280, 1024), dummy0},
     dummy0,
     std::nullopt,
     windowed_at("2080,242"),
     PlaceInfo{"Unknown", false, false, 1920, 0, 1280, 1024}},
    {"an empty name is a name: it matches no display that reports another",
     {dummy0, dummy1},
     dummy0,
     "",
     {},
     std::nullopt,
     "Target monitor not found"},
    {"an empty name matches a display that reports an empty name",
     {dummy0, display("", 1920, 0, 1280, 1024)},
     dummy0,
     "",
     fullscreen_on_dummy1,
     PlaceInfo{"", true, false, 1920, 0, 1280, 1024}},
    {"an empty reported name differs from the primary's in the automatic choice",
     {dummy0, display("", 1920, 0, 1280, 1024)},
     dummy0,
     std::nullopt,
     fullscreen_on_dummy1,
     PlaceInfo{"", true, false, 1920, 0, 1280, 1024}},
};

// Each case runs on a fresh app and record, so neither the logged operations nor the record carry
// over between cases.
TEST(PlaceOutputWindow, ChoosesTargetAndModeAndIssuesOperationsInOrder) {
    for (const PlacementCase& c : placement_cases) {
        SCOPED_TRACE(c.title);
        FakeApp app;
        PlacementRecord record;
        app.screens.list = c.displays;
        app.screens.primary = c.primary;

        Result<PlaceInfo> placed = place_output_window(app, c.display_name, record);

        // Checked whether or not the placement succeeded: a failed choice of target must leave the
        // log empty.
        EXPECT_EQ(app.output.operations, c.operations);
        if (c.answer) {
            ASSERT_TRUE(placed.ok()) << placed.error().message;
            // PlaceInfo is compared whole: name, fullscreen flag, single-display flag and bounds.
            EXPECT_EQ(*placed, *c.answer);
        } else {
            ASSERT_FALSE(placed.ok());
            EXPECT_EQ(placed.error().message, c.error);
        }
        // Both queries are made before the list is looked at, also when it is empty.
        EXPECT_EQ(app.screens.queries, (std::vector<std::string>{"displays", "primary"}));
    }
}

// With the window closed the call stops at the lookup of "output": no display is queried and no
// operation is sent.
TEST(PlaceOutputWindow, ClosedWindowFailsBeforeAnyDisplayQuery) {
    FakeApp app;
    PlacementRecord record;
    app.set_displays({dummy0, dummy1}, 0);
    app.output_open = false;

    Result<PlaceInfo> placed = place_output_window(app, std::nullopt, record);

    ASSERT_FALSE(placed.ok());
    EXPECT_EQ(placed.error().message, "Output window not found");
    EXPECT_EQ(app.looked_up, (std::vector<std::string>{"output"}));
    EXPECT_TRUE(app.screens.queries.empty());
    EXPECT_TRUE(app.output.operations.empty());
}

// A failing list query stops the call before the primary display is asked for.
TEST(PlaceOutputWindow, FailedQueriesPassTheirTextOnAndLeaveTheWindowAlone) {
    FakeApp app;
    PlacementRecord record;
    app.set_displays({dummy0, dummy1}, 0);
    app.screens.list_error = "cannot reach the display server";
    Result<PlaceInfo> placed = place_output_window(app, std::nullopt, record);
    ASSERT_FALSE(placed.ok());
    EXPECT_EQ(placed.error().message, "cannot reach the display server");
    EXPECT_EQ(app.screens.queries, (std::vector<std::string>{"displays"}));
    EXPECT_TRUE(app.output.operations.empty());

    // A fresh fake with no displays whose primary query fails; the request by name gets no further
    // than the two queries.
    FakeApp second;
    second.set_displays({}, std::nullopt);
    second.screens.primary_error = "no screen";
    placed = place_output_window(second, "DUMMY0", record);
    ASSERT_FALSE(placed.ok());
    // The query's failure is reported before the empty list is.
    EXPECT_EQ(placed.error().message, "no screen");
    EXPECT_TRUE(second.output.operations.empty());
}

TEST(PlaceOutputWindow, RefusedUnfullscreenIsIgnored) {
    // A window that was not fullscreen may refuse to leave fullscreen; the placement goes on.
    FakeApp app;
    PlacementRecord record;
    app.set_displays({dummy0, dummy1}, 0);
    // Index 0 is "fullscreen off", the first operation of every placement; the log still holds the
    // whole sequence, the refused operation included.
    app.output.fail_at = 0;

    Result<PlaceInfo> placed = place_output_window(app, std::nullopt, record);

    ASSERT_TRUE(placed.ok()) << placed.error().message;
    EXPECT_EQ(app.output.operations, fullscreen_on_dummy1);
}

TEST(PlaceOutputWindow, FirstFailingOperationEndsThePlacementWithItsText) {
    struct Mode {
        const char* title;
        std::optional<std::string> display_name;
        // Bound to the sequences the support header defines, which outlive this array.
        const Operations& operations;
    };
    const Mode modes[] = {{"fullscreen", std::nullopt, fullscreen_on_dummy1},
                          {"windowed", "DUMMY0", windowed_on_dummy0}};
    for (const Mode& mode : modes) {
        // Starts at 1 because a refusal at index 0 is ignored, as the test above shows.
        for (std::size_t failing = 1; failing < mode.operations.size(); ++failing) {
            SCOPED_TRACE(std::string(mode.title) + ": " + mode.operations[failing] + " fails");
            FakeApp app;
            PlacementRecord record;
            app.set_displays({dummy0, dummy1}, 0);
            // The fake fails the operation at this index and answers failure_text for it.
            app.output.fail_at = failing;
            app.output.failure_text = "refused: " + mode.operations[failing];

            Result<PlaceInfo> placed = place_output_window(app, mode.display_name, record);

            ASSERT_FALSE(placed.ok());
            EXPECT_EQ(placed.error().message, "refused: " + mode.operations[failing]);
            // The failing operation is still logged and nothing after it: with failing at 3, the
            // first four entries.
            Operations made(mode.operations.begin(), mode.operations.begin() + failing + 1);
            EXPECT_EQ(app.output.operations, made);
        }
    }
}

TEST(PlaceOutputWindow, RepeatedPlacementMakesTheSameOperations) {
    // A window left fullscreen by the first call is taken out of fullscreen before the second
    // moves it, in both modes.
    FakeApp app;
    PlacementRecord record;
    app.set_displays({dummy0, dummy1}, 0);
    // Fullscreen by the automatic choice, then windowed on the primary by name, then fullscreen
    // again; each call appends a full sequence to the same log.
    ASSERT_TRUE(place_output_window(app, std::nullopt, record).ok());
    ASSERT_TRUE(place_output_window(app, "DUMMY0", record).ok());
    ASSERT_TRUE(place_output_window(app, std::nullopt, record).ok());

    Operations expected = fullscreen_on_dummy1;
    expected.insert(expected.end(), windowed_on_dummy0.begin(), windowed_on_dummy0.end());
    expected.insert(expected.end(), fullscreen_on_dummy1.begin(), fullscreen_on_dummy1.end());
    EXPECT_EQ(app.output.operations, expected);
}

// What the host keeps between placements: the display of the last one that went through, by the
// name it reports, through the failures that follow it.
TEST(PlaceOutputWindow, RecordsTheDisplayOfTheLastPlacementThatWentThrough) {
    // Placed first in the list, so no primary index is passed and the automatic choice falls back
    // to it.
    const Display nameless = display(std::nullopt, 1920, 0, 1280, 1024);
    struct Step {
        const char* title;
        std::vector<Display> displays; // the primary one first
        std::optional<std::string> display_name;
        std::optional<std::size_t> fail_at; // the window operation that fails
        bool open = true;
        std::optional<std::string> recorded;
    };
    // Steps run in order on one app and one record: only a placement that went through changes the
    // record, and one whose target reports no name empties it. An unknown name, a refused resize
    // (index 4 of the fullscreen sequence, after the move), an empty list and a closed window all
    // leave "DUMMY0" from the second step.
    const Step steps[] = {
        {"the automatic choice", {dummy0, dummy1}, std::nullopt, std::nullopt, true, "DUMMY1"},
        {"the primary display by name", {dummy0, dummy1}, "DUMMY0", std::nullopt, true, "DUMMY0"},
        {"a name no display reports", {dummy0, dummy1}, "DUMMY2", std::nullopt, true, "DUMMY0"},
        {"a window operation fails after the move", {dummy0, dummy1}, "DUMMY1", 4, true, "DUMMY0"},
        {"no display at all", {}, std::nullopt, std::nullopt, true, "DUMMY0"},
        {"the window has been closed", {dummy0, dummy1}, "DUMMY1", std::nullopt, false, "DUMMY0"},
        {"a target that reports no name", {nameless, dummy0}, std::nullopt, std::nullopt, true, std::nullopt},
        {"one display", {dummy0}, std::nullopt, std::nullopt, true, "DUMMY0"},
    };
    FakeApp app;
    PlacementRecord record;
    for (const Step& step : steps) {
        SCOPED_TRACE(step.title);
        // The nameless display is first in the list and the primary one is not known.
        app.set_displays(step.displays, step.displays.empty() || !step.displays.front().name
                                            ? std::nullopt
                                            : std::optional<std::size_t>(0));
        app.output.operations.clear();
        // Reset on every step since the app is shared; an empty fail_at lets every operation
        // succeed.
        app.output.fail_at = step.fail_at;
        app.output_open = step.open;

        (void)place_output_window(app, step.display_name, record);

        // Checked after failures too, since the record must outlast them unchanged.
        EXPECT_EQ(record.display_name, step.recorded);
    }
}

} // namespace
} // namespace lumacast
