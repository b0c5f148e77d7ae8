#pragma once

#include <array>
#include <cstdint>

namespace lumacast::icons {

inline constexpr std::uint32_t default_icon_width = 32;
inline constexpr std::uint32_t default_icon_height = 32;

/// The 32-pixel program icon, decoded when the program is built: RGBA, rows from the top.
extern const std::array<std::uint8_t, default_icon_width * default_icon_height * 4> default_icon_rgba;

} // namespace lumacast::icons
