#include "framework/pages/page_recovery.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

namespace lumacast {
namespace {

using namespace std::chrono_literals;

struct End {
    const char* window;
    ProcessEnd why;
    std::chrono::milliseconds at; // since the program started
    bool reloads;
};

struct RecoveryCase {
    const char* title;
    std::vector<End> ends;
};

const RecoveryCase recovery_cases[] = {
    {"a crash and a process over its memory limit each load the page again",
     {{"output", ProcessEnd::Crashed, 0s, true}, {"output", ProcessEnd::ExceededMemoryLimit, 10s, true}}},
    {"the third end within a minute is the last",
     {{"output", ProcessEnd::Crashed, 0s, true},
      {"output", ProcessEnd::Crashed, 1s, true},
      {"output", ProcessEnd::ExceededMemoryLimit, 59'999ms, false}}},
    {"an end a minute old no longer counts",
     {{"output", ProcessEnd::Crashed, 0s, true},
      {"output", ProcessEnd::Crashed, 30s, true},
      {"output", ProcessEnd::Crashed, 60s, true},
      {"output", ProcessEnd::Crashed, 90s, true},
      {"output", ProcessEnd::Crashed, 119'999ms, false}}},
    {"each window counts its own ends",
     {{"output", ProcessEnd::Crashed, 0s, true},
      {"operator", ProcessEnd::Crashed, 1s, true},
      {"output", ProcessEnd::Crashed, 2s, true},
      {"operator", ProcessEnd::Crashed, 3s, true},
      {"output", ProcessEnd::Crashed, 4s, false},
      {"operator", ProcessEnd::Crashed, 5s, false}}},
    {"an end the program asked for neither reloads nor counts",
     {{"operator", ProcessEnd::Crashed, 0s, true},
      {"operator", ProcessEnd::Requested, 1s, false},
      {"operator", ProcessEnd::Requested, 2s, false},
      {"operator", ProcessEnd::Crashed, 3s, true}}},
};

TEST(PageRecovery, ReloadsAPageUntilItsProcessHasEndedThreeTimesWithinAMinute) {
    for (const RecoveryCase& c : recovery_cases) {
        SCOPED_TRACE(c.title);
        std::chrono::steady_clock::time_point now{};
        PageRecovery recovery([&] { return now; });
        for (const End& end : c.ends) {
            now = std::chrono::steady_clock::time_point{} + end.at;
            SCOPED_TRACE(std::string(end.window) + " at " + std::to_string(end.at.count()) + " ms");
            EXPECT_EQ(recovery.process_ended(end.window, end.why).reload, end.reloads);
        }
    }
}

TEST(PageRecovery, SaysWhichWindowAndWhyOnOneLine) {
    std::chrono::steady_clock::time_point now{};
    PageRecovery recovery([&] { return now; });

    EXPECT_EQ(recovery.process_ended("output", ProcessEnd::Crashed).message,
              "lumacast: the web process of the output window crashed; its page is loaded again");
    now += 1s;
    EXPECT_EQ(
        recovery.process_ended("operator", ProcessEnd::ExceededMemoryLimit).message,
        "lumacast: the web process of the operator window exceeded its memory limit; its page is loaded "
        "again");
    EXPECT_EQ(recovery.process_ended("operator", ProcessEnd::Requested).message, "");
    now += 1s;
    recovery.process_ended("output", ProcessEnd::Crashed);
    now += 1s;
    EXPECT_EQ(recovery.process_ended("output", ProcessEnd::Crashed).message,
              "lumacast: the web process of the output window crashed; it has ended 3 times within a minute, "
              "so its page is not loaded again");
}

} // namespace
} // namespace lumacast
