#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace lumacast {

/// Percent-decodes `text` as UTF-8. Fails (nullopt) on an escape that is not "%" and two hex
/// digits, on bytes that are not UTF-8, and on a NUL byte, which no file name can hold.
std::optional<std::string> percent_decode_utf8(std::string_view text);

/// True when a component of `path`, split at "/" and at "\", is exactly "..".
bool has_parent_component(std::string_view path);

/// The media type of a file by its lower-cased extension; "application/octet-stream" for
/// anything but the program's image and video formats.
std::string_view media_type_of(std::string_view path);

} // namespace lumacast
