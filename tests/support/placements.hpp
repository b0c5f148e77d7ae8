#pragma once

// The two monitors of the end-to-end X server and the window operations a placement on each of
// them makes, for the tests of the host's display list, its placement and what follows a
// display's removal.
#include "tests/support/fake_platform.hpp"

#include <string>
#include <vector>

namespace lumacast::testing {

using Operations = std::vector<std::string>;

inline const Display dummy0 = display("DUMMY0", 0, 0, 1920, 1080);
inline const Display dummy1 = display("DUMMY1", 1920, 0, 1280, 1024);

/// A framed 960 × 540 window moved to `position`, written "x,y".
inline Operations windowed_at(const std::string& position) {
    return {"fullscreen off", "decorations on", "on top off", "move " + position, "resize 960x540", "show"};
}

inline const Operations fullscreen_on_dummy1 = {
    "fullscreen off",   "decorations off", "on top on", "move 1920,0",
    "resize 1280x1024", "fullscreen on",   "show"};
inline const Operations windowed_on_dummy0 = windowed_at("480,270");

} // namespace lumacast::testing
