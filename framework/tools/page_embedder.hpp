#pragma once

#include "framework/values/result.hpp"

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace lumacast::tools {

/// One file of the built pages, ready to be compiled in.
struct PageFile {
    std::string key;                      // "/"-rooted path relative to the pages' folder
    std::string bytes;                    // the file as it is on disk
    std::vector<std::uint8_t> compressed; // Brotli, quality 11
};

/// Every regular file under `root`, in key order, compressed.
Result<std::vector<PageFile>> collect_pages(const std::filesystem::path& root);

/// The content-security hash source of a script: "'sha256-" + Base64(SHA-256) + "'".
std::string hash_source(const std::string& bytes);

/// The compressed form of `bytes` (Brotli, quality 11, the largest window).
Result<std::vector<std::uint8_t>> compress(const std::string& bytes);

/// C++ source that defines `lumacast::EmbeddedContent lumacast::embedded_pages()`.
std::string generate_source(const std::vector<PageFile>& files);

} // namespace lumacast::tools
