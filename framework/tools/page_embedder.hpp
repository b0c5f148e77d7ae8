#pragma once

#include "framework/values/result.hpp"

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace lumacast::tools {

/// One file of the built pages, ready to be compiled in.
struct PageFile {
    std::string key;                      // "/"-rooted path relative to the pages' folder
    std::string bytes;                    // the file as it is on disk
    std::vector<std::uint8_t> compressed; // Brotli, quality 11
};

/// Every regular file under `root`, in key order, as it is on disk; nothing is compressed yet.
Result<std::vector<PageFile>> read_pages(const std::filesystem::path& root);

/// Every regular file under `root`, in key order, compressed.
Result<std::vector<PageFile>> collect_pages(const std::filesystem::path& root);

/// The content-security hash source of a script: "'sha256-" + Base64(SHA-256) + "'".
std::string hash_source(const std::string& bytes);

/// The compressed form of `bytes` (Brotli, quality 11, the largest window).
Result<std::vector<std::uint8_t>> compress(const std::string& bytes);

/// C++ source that defines `lumacast::EmbeddedContent lumacast::embedded_pages()`.
std::string generate_source(const std::vector<PageFile>& files);

/// What a generated source is made of: the files' keys and bytes, and `tool`, the bytes of the
/// embedder itself, which may write another source from the same files. Times play no part.
std::string pages_digest(const std::vector<PageFile>& files, std::string_view tool);

enum class Embedding {
    UpToDate,  // the source already holds these files, as this embedder writes them
    Unchanged, // the source was made again and came out the same, so it keeps its time
    Written,   // the source was written anew
};

/// Brings `output` to the source of the pages under `root`, as `tool` makes it. The digest of
/// what it was made of is kept beside it (`output` + ".digest"), so that an unchanged set of
/// files is neither compressed again nor written, whatever their times, and any other set is:
/// files put back as they were, older times and all, are embedded again.
Result<Embedding> embed_pages(const std::filesystem::path& root, const std::filesystem::path& output,
                              std::string_view tool);

} // namespace lumacast::tools
