#pragma once

#include "framework/platform.hpp"
#include "framework/result.hpp"
#include "src/reply_records.hpp"

#include <string_view>
#include <vector>

namespace lumacast {

/// The name shown for a display that reports none.
inline constexpr std::string_view unknown_name = "Unknown";

/// Every display in the system's order, each marked primary when its name equals the name of
/// the display at (0, 0).
Result<std::vector<DisplayInfo>> list_displays(AppHandle& app);

} // namespace lumacast
