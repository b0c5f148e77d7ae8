#pragma once

#include <algorithm>
#include <cstdint>
#include <span>

namespace lumacast {

/// An RGBA image, rows from the top down, four bytes a pixel.
struct Icon {
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    std::span<const std::uint8_t> rgba; // read-only pixels of the executable
    bool operator==(const Icon& other) const {
        return width == other.width && height == other.height &&
               std::equal(rgba.begin(), rgba.end(), other.rgba.begin(), other.rgba.end());
    }
};

} // namespace lumacast
