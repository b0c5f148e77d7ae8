#pragma once

#include "framework/platform/platform.hpp"
#include "framework/values/result.hpp"
#include "src/reply_records.hpp"

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace lumacast {

/// The name shown for a display that reports none.
inline constexpr std::string_view unknown_name = "Unknown";

/// The displays in the system's order, beside the name the primary display reports (nullopt
/// when there is no primary display or it reports no name).
struct DisplaySnapshot {
    std::vector<Display> displays;
    std::optional<std::string> primary_name;
};

/// Asks for the displays, then for the primary display.
Result<DisplaySnapshot> query_displays(DisplayQueries& queries);

/// The display's own name, or `unknown_name` when it reports none.
std::string shown_name(const Display& display);

/// Every display in the system's order, each marked primary when its shown name equals the name
/// the primary display reports: the display the system calls primary, or the one that holds the
/// point (0, 0) when the system names none. A primary display without a name marks none.
Result<std::vector<DisplayInfo>> list_displays(AppHandle& app);

} // namespace lumacast
