#pragma once

#include "framework/platform/platform.hpp"
#include "framework/values/result.hpp"
#include "src/reply_records.hpp"

#include <cstdint>
#include <optional>
#include <string>

namespace lumacast {

/// The size of the output window when it is not fullscreen, in physical pixels.
inline constexpr std::uint32_t windowed_width = 960;
inline constexpr std::uint32_t windowed_height = 540;

/// What the host keeps of its placements of the output window while the program runs: the
/// display that the last placement to go through put it on, so that the window can be put
/// back there when another display goes away.
struct PlacementRecord {
    /// The name that display reported; nullopt before the first placement, and when it
    /// reported none.
    std::optional<std::string> display_name;
};

/// Puts the output window on a display: the one that reports `display_name`, or, with none,
/// the first one other than the primary display. It goes fullscreen there when the target is
/// known to differ from the primary display, and becomes a framed 960 × 540 window centred on
/// it otherwise. A placement that goes through is written into `record`; a failed one leaves
/// it as it was.
Result<PlaceInfo> place_output_window(AppHandle& app, std::optional<std::string> display_name,
                                      PlacementRecord& record);

} // namespace lumacast
