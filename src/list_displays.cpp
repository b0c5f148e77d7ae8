/*
 * Lists the displays for a page. `query_displays` gathers the display list and the primary display
 * into one snapshot, and `list_displays` turns each display into a `DisplayInfo` with a shown name
 * and a primary flag.
 */
#include "src/list_displays.hpp"

namespace lumacast {

Result<DisplaySnapshot> query_displays(DisplayQueries& queries) {
    Result<std::vector<Display>> displays = queries.displays();
    if (!displays)
        return displays.error();
    // The primary is asked for only after the list succeeds; if either query fails, its error is
    // returned.
    Result<std::optional<Display>> primary = queries.primary_display();
    if (!primary)
        return primary.error();
    DisplaySnapshot snapshot{std::move(*displays), std::nullopt};
    if (*primary)
        snapshot.primary_name = (*primary)->name;
    return snapshot;
}

std::string shown_name(const Display& display) {
    // A display with no name is shown as `unknown_name`.
    return display.name ? *display.name : std::string(unknown_name);
}

Result<std::vector<DisplayInfo>> list_displays(AppHandle& app) {
    Result<DisplaySnapshot> snapshot = query_displays(app.display_queries());
    if (!snapshot)
        return snapshot.error();
    const std::optional<std::string>& primary_name = snapshot->primary_name;

    // The primary display is recognised by its name as reported; a primary display without
    // one marks nothing, not even the listed displays shown as "Unknown".
    std::vector<DisplayInfo> list;
    list.reserve(snapshot->displays.size());
    for (const Display& display : snapshot->displays) {
        DisplayInfo info;
        info.name = shown_name(display);
        // If the primary's name is "HDMI-1", every listed display with that shown name is marked
        // primary, so two displays that share the name are both marked.
        info.is_primary = primary_name && *primary_name == info.name;
        info.x = display.x;
        info.y = display.y;
        info.width = display.width;
        info.height = display.height;
        list.push_back(std::move(info));
    }
    return list;
}

} // namespace lumacast
