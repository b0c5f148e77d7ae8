#pragma once

#include "framework/values/result.hpp"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace lumacast {

/// One display as the windowing system reports it, in physical pixels.
struct Display {
    std::optional<std::string> name; // absent when the system reports none
    std::int32_t x = 0;
    std::int32_t y = 0;
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    bool operator==(const Display&) const = default;
};

/// A point on the screen, in physical pixels.
struct Point {
    std::int32_t x = 0;
    std::int32_t y = 0;
    bool operator==(const Point&) const = default;
};

/// Whether the display's area holds the point: its left and top edges belong to it, its right
/// and bottom edges to the next display.
inline bool holds(const Display& display, Point point) {
    // In 64 bits: a display reaching far to the right must not wrap round.
    auto within = [](std::int32_t start, std::uint32_t extent, std::int32_t at) {
        return start <= at && at < static_cast<std::int64_t>(start) + extent;
    };
    return within(display.x, display.width, point.x) && within(display.y, display.height, point.y);
}

/// Display queries, in the system's enumeration order.
class DisplayQueries {
  public:
    virtual ~DisplayQueries() = default;
    virtual Result<std::vector<Display>> displays() = 0;
    /// The display the system calls primary, else the one that holds the point (0, 0);
    /// nullopt when there is neither.
    virtual Result<std::optional<Display>> primary_display() = 0;
};

/// The operations the host makes on a live window. Positions and sizes are physical pixels;
/// each call takes effect before the next is issued. None of them moves the keyboard focus.
class WindowOps {
  public:
    virtual ~WindowOps() = default;
    virtual Status set_fullscreen(bool on) = 0;
    virtual Status set_decorations(bool on) = 0;
    virtual Status set_always_on_top(bool on) = 0;
    virtual Status move_to(std::int32_t x, std::int32_t y) = 0;
    virtual Status resize_to(std::uint32_t width, std::uint32_t height) = 0;
    virtual Status show() = 0;
};

/// What a host command reaches through the application: its windows and the displays.
class AppHandle {
  public:
    virtual ~AppHandle() = default;
    /// The live window with this label, or nullptr once it has been closed.
    virtual WindowOps* find_window(std::string_view label) = 0;
    virtual DisplayQueries& display_queries() = 0;
};

} // namespace lumacast
