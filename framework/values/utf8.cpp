/*
 * Validates UTF-8 with GLib and decodes only once the whole text has passed, so a failure leaves
 * `out` empty; empty text is valid without calling GLib.
 */
#include "framework/values/utf8.hpp"

#include <glib.h>

namespace lumacast {

bool is_utf8(std::string_view text) {
    return text.empty() || g_utf8_validate_len(text.data(), text.size(), nullptr);
}

bool decode_utf8(std::string_view text, std::u32string& out) {
    out.clear();
    if (!is_utf8(text))
        return false;
    out.reserve(text.size());
    for (const char* at = text.data(); at != text.data() + text.size(); at = g_utf8_next_char(at))
        out.push_back(g_utf8_get_char(at));
    return true;
}

} // namespace lumacast
