#pragma once

#include "framework/result.hpp"

#include <nlohmann/json.hpp>

#include <filesystem>
#include <functional>

namespace lumacast {

/// Renames `from` over `to`; answers 0 or an errno value. A seam for tests.
using RenameFile = std::function<int(const std::filesystem::path& from, const std::filesystem::path& to)>;

/// The system's rename(2).
int system_rename(const std::filesystem::path& from, const std::filesystem::path& to);

/// Reads a store file: a missing file is an empty store; a file that is not one JSON object
/// fails with a text that says so and is left as it is.
Result<nlohmann::ordered_json> read_store_file(const std::filesystem::path& path);

/// Writes a store's JSON with two-space indentation: to a temporary file beside `path`,
/// flushed to the disk, then renamed over `path`, so `path` always holds either the old or
/// the new content whole. Creates the folder when it is missing.
Status write_store_file(const std::filesystem::path& path, const std::string& text,
                        const RenameFile& rename = system_rename);

/// The text `write_store_file` writes for `data`.
std::string store_text(const nlohmann::ordered_json& data);

} // namespace lumacast
