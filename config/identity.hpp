#pragma once

#include <string_view>

namespace lumacast {

// The program's identity, as literals of the configuration.
inline constexpr std::string_view product_name = "Lumacast";
inline constexpr std::string_view version_text = "0.1.0";
inline constexpr std::string_view identifier = "com.olvarn.lumacast";
inline constexpr std::string_view description = "Lumacast - project images and videos to a secondary screen";
inline constexpr std::string_view authors = "Lumacast";
inline constexpr std::string_view package_name = "lumacast";

} // namespace lumacast
