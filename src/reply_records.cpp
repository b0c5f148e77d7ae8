#include "reply_records.hpp"

namespace lumacast {

namespace {

constexpr std::string_view replacement_character = "\xEF\xBF\xBD";

// One step through UTF-8 text: how many bytes a well-formed sequence at `at` takes, or, when
// the bytes there are not one, how many of them one replacement character stands for (the
// longest start of a sequence that could still have become valid, and at least one byte). The
// second-byte ranges rule out overlong forms, surrogates and code points past U+10FFFF.
struct Utf8Step {
    std::size_t length;
    bool valid;
};

Utf8Step utf8_step(std::string_view text, std::size_t at) {
    auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[i]); };
    unsigned char lead = byte(at);
    std::size_t length = 0;
    unsigned char low = 0x80, high = 0xBF;
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        if (lead == 0xE0)
            low = 0xA0;
        else if (lead == 0xED)
            high = 0x9F;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        if (lead == 0xF0)
            low = 0x90;
        else if (lead == 0xF4)
            high = 0x8F;
    } else {
        return {1, false};
    }
    for (std::size_t i = 1; i < length; ++i) {
        if (at + i >= text.size() || byte(at + i) < low || byte(at + i) > high)
            return {i, false};
        low = 0x80;
        high = 0xBF;
    }
    return {length, true};
}

void write_uint(std::string& out, std::uint32_t value) {
    out += std::to_string(value);
}

void write_int(std::string& out, std::int32_t value) {
    out += std::to_string(value);
}

void write_bool(std::string& out, bool value) {
    out += value ? "true" : "false";
}

void write_key(std::string& out, std::string_view key, bool first) {
    if (!first)
        out += ',';
    out += '"';
    out += key;
    out += "\":";
}

// Both records end with the display's position and size, under the same keys.
void write_bounds(std::string& out, std::int32_t x, std::int32_t y, std::uint32_t width,
                  std::uint32_t height) {
    write_key(out, "x", false);
    write_int(out, x);
    write_key(out, "y", false);
    write_int(out, y);
    write_key(out, "width", false);
    write_uint(out, width);
    write_key(out, "height", false);
    write_uint(out, height);
}

} // namespace

void write_json_string(std::string& out, std::string_view text) {
    static constexpr char hex_digits[] = "0123456789abcdef";
    out += '"';
    std::size_t at = 0;
    while (at < text.size()) {
        unsigned char byte = static_cast<unsigned char>(text[at]);
        if (byte < 0x80) {
            switch (byte) {
            case '"':
                out += "\\\"";
                break;
            case '\\':
                out += "\\\\";
                break;
            case '\b':
                out += "\\b";
                break;
            case '\t':
                out += "\\t";
                break;
            case '\n':
                out += "\\n";
                break;
            case '\f':
                out += "\\f";
                break;
            case '\r':
                out += "\\r";
                break;
            default:
                if (byte < 0x20) {
                    out += "\\u00";
                    out += hex_digits[byte >> 4];
                    out += hex_digits[byte & 0xF];
                } else {
                    out += static_cast<char>(byte);
                }
            }
            ++at;
            continue;
        }
        Utf8Step step = utf8_step(text, at);
        if (step.valid)
            out.append(text.substr(at, step.length));
        else
            out += replacement_character;
        at += step.length;
    }
    out += '"';
}

void write_display_info(std::string& out, const DisplayInfo& info) {
    out += '{';
    write_key(out, "name", true);
    write_json_string(out, info.name);
    write_key(out, "isPrimary", false);
    write_bool(out, info.is_primary);
    write_bounds(out, info.x, info.y, info.width, info.height);
    out += '}';
}

std::string display_list_json(const std::vector<DisplayInfo>& displays) {
    std::string out = "[";
    for (std::size_t i = 0; i < displays.size(); ++i) {
        if (i > 0)
            out += ',';
        write_display_info(out, displays[i]);
    }
    out += ']';
    return out;
}

std::string place_result_json(const PlaceInfo& info) {
    std::string out = "{";
    write_key(out, "displayName", true);
    write_json_string(out, info.display_name);
    write_key(out, "isFullscreen", false);
    write_bool(out, info.is_fullscreen);
    write_key(out, "singleDisplayFallback", false);
    write_bool(out, info.single_display_fallback);
    write_bounds(out, info.x, info.y, info.width, info.height);
    out += '}';
    return out;
}

} // namespace lumacast
