#pragma once

#include "framework/platform/platform.hpp"
#include "src/place_output_window.hpp"

#include <optional>
#include <string>
#include <vector>

namespace lumacast {

/// Where the output window goes once a display has gone, given the displays left: back on the
/// display it was last placed on while that one is still there beside another; otherwise
/// nullopt, the automatic choice among the displays left (with one left, the framed window).
std::optional<std::string> target_after_removal(const PlacementRecord& record,
                                                const std::vector<Display>& displays_left);

/// Called when a display goes away, whichever it was: the output window is placed again on the
/// target above. The window manager has meanwhile moved the windows of the display that went
/// onto those left, and may keep a fullscreen output over the console there. Displays that
/// come change nothing; a failed placement is dropped, as at start-up.
void on_display_removed(AppHandle& app, PlacementRecord& record);

} // namespace lumacast
