#pragma once

#include <cctype>
#include <string>
#include <string_view>

namespace lumacast::testing_support {

/// Percent-encodes `text` as one URL component, as the pages' encodeURIComponent does.
inline std::string encode_component(std::string_view text) {
    static constexpr char hex[] = "0123456789ABCDEF";
    std::string encoded;
    for (unsigned char c : text) {
        if (std::isalnum(c) || std::string_view("-_.!~*'()").find(char(c)) != std::string_view::npos) {
            encoded += char(c);
        } else {
            encoded += '%';
            encoded += hex[c >> 4];
            encoded += hex[c & 15];
        }
    }
    return encoded;
}

} // namespace lumacast::testing_support
