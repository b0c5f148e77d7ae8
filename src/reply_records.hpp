#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace lumacast {

/// One display as `list_displays` reports it to a page.
struct DisplayInfo {
    std::string name;
    bool is_primary = false;
    std::int32_t x = 0;
    std::int32_t y = 0;
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    bool operator==(const DisplayInfo&) const = default;
};

/// The outcome of one placement of the output window: the target display's name, position
/// and size, and the mode that was chosen.
struct PlaceInfo {
    std::string display_name;
    bool is_fullscreen = false;
    bool single_display_fallback = false;
    std::int32_t x = 0;
    std::int32_t y = 0;
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    bool operator==(const PlaceInfo&) const = default;
};

/// Appends `text` as a JSON string: quotes, backslashes and control characters escaped, all
/// else kept as UTF-8; byte sequences that are not UTF-8 become U+FFFD.
void write_json_string(std::string& out, std::string_view text);

/// Appends the compact JSON object of one display.
void write_display_info(std::string& out, const DisplayInfo& info);

/// The compact JSON array of a display list ("[]" for none).
std::string display_list_json(const std::vector<DisplayInfo>& displays);

/// The compact JSON object of one placement.
std::string place_result_json(const PlaceInfo& info);

} // namespace lumacast
