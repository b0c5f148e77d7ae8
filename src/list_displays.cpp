#include "list_displays.hpp"

#include <optional>
#include <string>

namespace lumacast {

Result<std::vector<DisplayInfo>> list_displays(AppHandle& app) {
    DisplayQueries& queries = app.display_queries();
    Result<std::vector<Display>> displays = queries.displays();
    if (!displays)
        return displays.error();
    Result<std::optional<Display>> primary = queries.primary_display();
    if (!primary)
        return primary.error();

    // The primary display is recognised by its name as reported; a primary display without
    // one marks nothing, not even the listed displays shown as "Unknown".
    std::optional<std::string> primary_name;
    if (*primary)
        primary_name = (*primary)->name;

    std::vector<DisplayInfo> list;
    list.reserve(displays->size());
    for (const Display& display : *displays) {
        DisplayInfo info;
        info.name = display.name ? *display.name : std::string(unknown_name);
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
