#include "framework/calls/json_text.hpp"

#include <algorithm>

namespace lumacast {

namespace {

using ordered_json = nlohmann::ordered_json;

// The reader's text without its exception id in front and without the "last read" part, which
// repeats what the text held there: it may be long, and it is the sender's own.
std::string reason_of(std::string_view what) {
    if (what.starts_with("[json.exception.")) {
        if (auto end = what.find("] "); end != std::string_view::npos)
            what.remove_prefix(end + 2);
    }
    if (auto read = what.find("; last read: "); read != std::string_view::npos)
        what = what.substr(0, read);
    return std::string(what);
}

} // namespace

JsonText read_json_text(std::string_view text, std::size_t max_depth) {
    max_depth = std::min(max_depth, max_json_depth);
    // The library's reader keeps its own stack of open arrays and objects, so it never recurses;
    // from the first level too deep on it builds nothing more, and the value is thrown away.
    bool too_deep = false;
    auto bounded = [&too_deep, max_depth](int depth, ordered_json::parse_event_t event, ordered_json&) {
        if (event == ordered_json::parse_event_t::object_start ||
            event == ordered_json::parse_event_t::array_start)
            too_deep = too_deep || static_cast<std::size_t>(depth) >= max_depth;
        return !too_deep;
    };
    try {
        ordered_json value = ordered_json::parse(text, bounded);
        if (too_deep)
            return JsonTextFault{.too_deep = true, .reason = {}};
        return value;
    } catch (const ordered_json::exception& error) {
        // A syntax fault, or a number too large for any type (`out_of_range`).
        if (too_deep)
            return JsonTextFault{.too_deep = true, .reason = {}};
        return JsonTextFault{.too_deep = false, .reason = reason_of(error.what())};
    }
}

} // namespace lumacast
