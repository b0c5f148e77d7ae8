/*
 * Checks PageRecovery, which returns an action and a one-line message each time a window's web
 * process ends. The cases expect a reload unless the window has had three counted ends within a
 * sliding minute, and no action for ends the program asked for. The clock is passed in as a
 * function, so the tests move a captured time point instead of waiting.
 */
#include "framework/pages/page_recovery.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

namespace lumacast {
namespace {

using namespace std::chrono_literals;
using Action = PageRecovery::Action;

// One process end: the window, the reason, its time, and the action expected back.
struct End {
    const char* window;
    ProcessEnd why;
    std::chrono::milliseconds at; // since the program started
    Action after;
};

struct RecoveryCase {
    const char* title;
    std::vector<End> ends;
};

// In the third row, at 60s the end at 0s is exactly a minute old and no longer counts, leaving 30s
// and 60s. At 90s only 60s and 90s count. At 119.999s, the ends at 60s, 90s and 119.999s are all
// under a minute apart, giving three and GiveUp. The last row counts only the two crashes, so the
// 3s crash still reloads.
const RecoveryCase recovery_cases[] = {
    {"a crash and a process over its memory limit each load the page again",
     {{"output", ProcessEnd::Crashed, 0s, Action::Reload},
      {"output", ProcessEnd::ExceededMemoryLimit, 10s, Action::Reload}}},
    {"the third end within a minute gives the page up",
     {{"output", ProcessEnd::Crashed, 0s, Action::Reload},
      {"output", ProcessEnd::Crashed, 1s, Action::Reload},
      {"output", ProcessEnd::ExceededMemoryLimit, 59'999ms, Action::GiveUp}}},
    {"an end a minute old no longer counts",
     {{"output", ProcessEnd::Crashed, 0s, Action::Reload},
      {"output", ProcessEnd::Crashed, 30s, Action::Reload},
      {"output", ProcessEnd::Crashed, 60s, Action::Reload},
      {"output", ProcessEnd::Crashed, 90s, Action::Reload},
      {"output", ProcessEnd::Crashed, 119'999ms, Action::GiveUp}}},
    {"each window counts its own ends",
     {{"output", ProcessEnd::Crashed, 0s, Action::Reload},
      {"operator", ProcessEnd::Crashed, 1s, Action::Reload},
      {"output", ProcessEnd::Crashed, 2s, Action::Reload},
      {"operator", ProcessEnd::Crashed, 3s, Action::Reload},
      {"output", ProcessEnd::Crashed, 4s, Action::GiveUp},
      {"operator", ProcessEnd::Crashed, 5s, Action::GiveUp}}},
    {"an end the program asked for neither reloads, gives up nor counts",
     {{"operator", ProcessEnd::Crashed, 0s, Action::Reload},
      {"operator", ProcessEnd::Requested, 1s, Action::None},
      {"operator", ProcessEnd::Requested, 2s, Action::None},
      {"operator", ProcessEnd::Crashed, 3s, Action::Reload}}},
};

TEST(PageRecovery, ReloadsAPageUntilItsProcessHasEndedThreeTimesWithinAMinute) {
    for (const RecoveryCase& c : recovery_cases) {
        SCOPED_TRACE(c.title);
        // The lambda captures now by reference, so each assignment below moves the clock
        // PageRecovery sees.
        std::chrono::steady_clock::time_point now{};
        PageRecovery recovery([&] { return now; });
        for (const End& end : c.ends) {
            // Each end's time is an offset from zero, not a step from the previous end.
            now = std::chrono::steady_clock::time_point{} + end.at;
            SCOPED_TRACE(std::string(end.window) + " at " + std::to_string(end.at.count()) + " ms");
            EXPECT_EQ(recovery.process_ended(end.window, end.why).action, end.after);
        }
    }
}

TEST(PageRecovery, SaysWhichWindowAndWhyOnOneLine) {
    std::chrono::steady_clock::time_point now{};
    PageRecovery recovery([&] { return now; });

    // In this test the output window ends at 0s, 2s and 3s and the operator window at 1s, so the
    // two windows' counts stay apart.
    EXPECT_EQ(recovery.process_ended("output", ProcessEnd::Crashed).message,
              "lumacast: the web process of the output window crashed; its page is loaded again");
    now += 1s;
    EXPECT_EQ(
        recovery.process_ended("operator", ProcessEnd::ExceededMemoryLimit).message,
        "lumacast: the web process of the operator window exceeded its memory limit; its page is loaded "
        "again");
    // A requested end gives an empty message.
    EXPECT_EQ(recovery.process_ended("operator", ProcessEnd::Requested).message, "");
    now += 1s;
    recovery.process_ended("output", ProcessEnd::Crashed);
    now += 1s;
    // The output window's third crash, at 3s after 0s and 2s, gives the give-up message with the
    // count.
    EXPECT_EQ(recovery.process_ended("output", ProcessEnd::Crashed).message,
              "lumacast: the web process of the output window crashed; it has ended 3 times within a minute, "
              "so its page is not loaded again");
}

} // namespace
} // namespace lumacast
