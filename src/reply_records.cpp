#include "src/reply_records.hpp"

#include <nlohmann/json.hpp>

namespace lumacast {

namespace {

using nlohmann::ordered_json;

// Compact JSON text, with each ill-formed part of text that is not UTF-8 (the longest start of
// a sequence that could still have become valid, and at least one byte) replaced by U+FFFD.
std::string compact(const ordered_json& value) {
    return value.dump(-1, ' ', false, ordered_json::error_handler_t::replace);
}

ordered_json display_record(const DisplayInfo& info) {
    return {{"name", info.name}, {"isPrimary", info.is_primary}, {"x", info.x},
            {"y", info.y},       {"width", info.width},          {"height", info.height}};
}

} // namespace

void write_json_string(std::string& out, std::string_view text) {
    out += compact(ordered_json(std::string(text)));
}

void write_display_info(std::string& out, const DisplayInfo& info) {
    out += compact(display_record(info));
}

std::string display_list_json(const std::vector<DisplayInfo>& displays) {
    ordered_json list = ordered_json::array();
    for (const DisplayInfo& info : displays)
        list.push_back(display_record(info));
    return compact(list);
}

std::string place_result_json(const PlaceInfo& info) {
    return compact({{"displayName", info.display_name},
                    {"isFullscreen", info.is_fullscreen},
                    {"singleDisplayFallback", info.single_display_fallback},
                    {"x", info.x},
                    {"y", info.y},
                    {"width", info.width},
                    {"height", info.height}});
}

} // namespace lumacast
