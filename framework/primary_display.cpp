#include "primary_display.hpp"

#include <cstdint>

namespace lumacast {

namespace {

bool holds_origin(const Display& display) {
    // In 64 bits: a display reaching far to the right must not wrap round past 0.
    auto reaches_past_zero = [](std::int32_t start, std::uint32_t extent) {
        return start <= 0 && static_cast<std::int64_t>(start) + extent > 0;
    };
    return reaches_past_zero(display.x, display.width) && reaches_past_zero(display.y, display.height);
}

} // namespace

std::optional<Display> primary_display_of(const std::vector<Display>& displays, std::optional<std::size_t> named) {
    if (named && *named < displays.size())
        return displays[*named];
    // Without a display the system calls primary, the one at the origin stands in for it, as
    // it does on systems where the primary display is by definition the one there.
    for (const Display& display : displays) {
        if (holds_origin(display))
            return display;
    }
    return std::nullopt;
}

} // namespace lumacast
