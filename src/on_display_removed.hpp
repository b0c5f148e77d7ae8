#pragma once

#include "framework/platform/platform.hpp"

namespace lumacast {

/// Called when a display goes away. When it held the output window, the window is placed again
/// by the automatic choice among the displays now present, as at start-up: on one display left
/// that is the framed window, not on top, which leaves the console in view. Any other removal,
/// and every display that comes, changes nothing; a failed placement is dropped, as at start-up.
void on_display_removed(AppHandle& app, const Display& removed);

} // namespace lumacast
