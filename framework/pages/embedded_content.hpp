#pragma once

#include "framework/values/result.hpp"

#include <cstddef>
#include <cstdint>
#include <map>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace lumacast {

/// One page file, Brotli-compressed, under its "/"-rooted key.
struct EmbeddedFile {
    std::string_view key;
    std::span<const std::uint8_t> compressed;
};

/// The compiled-in pages. Entries point into read-only data of the executable.
struct EmbeddedContent {
    std::vector<EmbeddedFile> files;        // in key order
    std::vector<std::string> script_hashes; // "'sha256-…'" of every .js file, in key order
    std::map<std::string, std::vector<std::string>> page_hashes; // inline scripts per page: none

    const EmbeddedFile* find(std::string_view key) const;
    /// The file's bytes, decompressed; an error when the key is missing or the data is damaged.
    Result<std::string> read(std::string_view key) const;
};

/// The content type a page file is served with, by its key's extension.
std::string_view content_type_for_key(std::string_view key);

} // namespace lumacast
