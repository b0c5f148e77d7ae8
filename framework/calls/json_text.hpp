#pragma once

#include <nlohmann/json.hpp>

#include <cstddef>
#include <string>
#include <string_view>
#include <variant>

namespace lumacast {

/// How deeply JSON text from outside the program (a page call, a store file) may nest its
/// arrays and objects. The JSON library copies and writes a value recursively, one set of
/// stack frames per level: at about 150 bytes a level, an 8 MiB thread stack ends near
/// 55,000 levels, so a deeper value would bring the program down wherever it is touched.
inline constexpr std::size_t max_json_depth = 32 * 1024;

/// Why a text was not read as JSON.
struct JsonTextFault {
    /// The text nests deeper than the reader's bound; it was judged no further.
    bool too_deep = false;
    /// When it is not too deep: the JSON reader's account of its first fault, with where it
    /// stands but without the text around it.
    std::string reason;
};

/// One JSON value, or why the text holds none.
using JsonText = std::variant<nlohmann::ordered_json, JsonTextFault>;

/// Reads `text` as exactly one JSON value, objects keeping their members in the order they
/// were written. The text is read once; nothing below `max_depth` levels (at most
/// `max_json_depth`) is ever built, so nothing recursive meets a value nested deeper than that.
JsonText read_json_text(std::string_view text, std::size_t max_depth = max_json_depth);

} // namespace lumacast
