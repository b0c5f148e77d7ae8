#include "src/on_display_removed.hpp"

#include <algorithm>

namespace lumacast {

std::optional<std::string> target_after_removal(const PlacementRecord& record,
                                                const std::vector<Display>& displays_left) {
    // With one display left the automatic choice gives the framed window, which leaves the
    // console in view, even where the output stood on that display before.
    if (!record.display_name || displays_left.size() < 2)
        return std::nullopt;
    bool still_there = std::any_of(displays_left.begin(), displays_left.end(), [&](const Display& display) {
        return display.name && *display.name == *record.display_name;
    });
    return still_there ? record.display_name : std::nullopt;
}

void on_display_removed(AppHandle& app, PlacementRecord& record) {
    // A closed output window is left alone, and the displays are not asked for.
    if (!app.find_window("output"))
        return;
    Result<std::vector<Display>> displays = app.display_queries().displays();
    if (!displays)
        return;
    (void)place_output_window(app, target_after_removal(record, *displays), record);
}

} // namespace lumacast
