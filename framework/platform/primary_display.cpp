#include "framework/platform/primary_display.hpp"

namespace lumacast {

std::optional<Display> primary_display_of(const std::vector<Display>& displays,
                                          std::optional<std::size_t> named) {
    if (named && *named < displays.size())
        return displays[*named];
    // Without a display the system calls primary, the one at the origin stands in for it, as
    // it does on systems where the primary display is by definition the one there.
    for (const Display& display : displays) {
        if (holds(display, Point{0, 0}))
            return display;
    }
    return std::nullopt;
}

} // namespace lumacast
