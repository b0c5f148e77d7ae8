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

/// Puts the output window on a display: the one that reports `display_name`, or, with none,
/// the first one other than the primary display. It goes fullscreen there when the target is
/// known to differ from the primary display, and becomes a framed 960 × 540 window centred on
/// it otherwise.
Result<PlaceInfo> place_output_window(AppHandle& app, std::optional<std::string> display_name);

} // namespace lumacast
