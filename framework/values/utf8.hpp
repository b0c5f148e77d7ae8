#pragma once

#include <string>
#include <string_view>

namespace lumacast {

/// Decodes strict UTF-8 (no overlong forms, no surrogates, nothing past U+10FFFF, no NUL)
/// into `out`; false when `text` is not such UTF-8.
bool decode_utf8(std::string_view text, std::u32string& out);

/// Whether `text` is strict UTF-8 in the sense of `decode_utf8`.
bool is_utf8(std::string_view text);

} // namespace lumacast
