/*
 * Compiled only when the header finds no GTK platform header and sets the placeholder macro.
 * Window operations and display queries are then still made, but every call on them returns the
 * same error, so callers see a failure instead of an effect.
 */
#include "window_platform.hpp"

#ifdef LUMACAST_PLATFORM_PLACEHOLDER
namespace lumacast::gtk {

namespace {

Error unavailable() {
    return Error{"window operations are not available"};
}

class PlaceholderWindowOps : public WindowOps {
  public:
    Status set_fullscreen(bool) override { return unavailable(); }
    Status set_decorations(bool) override { return unavailable(); }
    Status set_always_on_top(bool) override { return unavailable(); }
    Status move_to(std::int32_t, std::int32_t) override { return unavailable(); }
    Status resize_to(std::uint32_t, std::uint32_t) override { return unavailable(); }
    Status show() override { return unavailable(); }
};

class PlaceholderDisplayQueries : public DisplayQueries {
  public:
    // An error rather than an empty list, so a caller can tell "unknown" apart from "no displays".
    Result<std::vector<Display>> displays() override { return unavailable(); }
    Result<std::optional<Display>> primary_display() override { return unavailable(); }
};

} // namespace

// The window is ignored, so these operations behave the same before and after it is destroyed.
std::unique_ptr<WindowOps> make_window_ops(GtkWindow*) {
    return std::make_unique<PlaceholderWindowOps>();
}

std::unique_ptr<DisplayQueries> make_display_queries() {
    return std::make_unique<PlaceholderDisplayQueries>();
}

} // namespace lumacast::gtk
#endif
