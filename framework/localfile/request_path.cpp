/*
 * Turns a request's URL component into a file path and types the answer. Decoding rejects
 * malformed escapes, NUL and non-UTF-8 bytes, a check finds ".." components under either
 * separator, and the media type follows the file name's extension.
 */
#include "framework/localfile/request_path.hpp"

#include "framework/values/utf8.hpp"

#include <array>
#include <utility>

namespace lumacast {
namespace {

// Returns -1 for anything that is not a hex digit, and the caller takes that as a malformed
// escape.
int hex_value(char c) {
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

std::string lower_ascii(std::string_view text) {
    std::string lower(text);
    for (auto& c : lower)
        if (c >= 'A' && c <= 'Z')
            c = char(c - 'A' + 'a');
    return lower;
}

} // namespace

std::optional<std::string> percent_decode_utf8(std::string_view text) {
    std::string decoded;
    decoded.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '%') {
            decoded.push_back(text[i]);
            continue;
        }
        // An escape needs two characters after "%". For "ab%4" (size 4), i is 2 and i+2 is 4,
        // which is not below 4, so decoding fails.
        if (i + 2 >= text.size())
            return std::nullopt;
        int high = hex_value(text[i + 1]);
        int low = hex_value(text[i + 2]);
        if (high < 0 || low < 0)
            return std::nullopt;
        decoded.push_back(char(high * 16 + low));
        i += 2;
    }
    // The check runs after decoding, so "%00", and escaped bytes that form bad UTF-8, are caught
    // as well as literal ones.
    if (decoded.find('\0') != std::string::npos || !is_utf8(decoded))
        return std::nullopt;
    return decoded;
}

bool has_parent_component(std::string_view path) {
    std::size_t start = 0;
    // The condition is "<=" so that the last component, after the final separator, is checked even
    // when it is empty. For "a/" the loop checks "a", then "", then start passes the size and the
    // loop ends.
    while (start <= path.size()) {
        auto end = path.find_first_of("/\\", start);
        if (end == std::string_view::npos)
            end = path.size();
        if (path.substr(start, end - start) == "..")
            return true;
        start = end + 1;
    }
    return false;
}

std::string_view media_type_of(std::string_view path) {
    static constexpr std::array<std::pair<std::string_view, std::string_view>, 9> types{{
        {".jpg", "image/jpeg"},
        {".jpeg", "image/jpeg"},
        {".png", "image/png"},
        {".webp", "image/webp"},
        {".gif", "image/gif"},
        {".bmp", "image/bmp"},
        {".mp4", "video/mp4"},
        {".webm", "video/webm"},
        {".mov", "video/quicktime"},
    }};
    // Only the last component's extension counts. For "a.mp4/clip" the name is "clip", which has
    // no dot, so the result is octet-stream.
    auto name_start = path.find_last_of("/\\");
    auto name = name_start == std::string_view::npos ? path : path.substr(name_start + 1);
    auto dot = name.rfind('.');
    if (dot != std::string_view::npos) {
        auto extension = lower_ascii(name.substr(dot));
        for (const auto& [known, type] : types)
            if (extension == known)
                return type;
    }
    return "application/octet-stream";
}

} // namespace lumacast
