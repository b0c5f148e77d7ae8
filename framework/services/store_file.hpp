#pragma once

#include "framework/calls/json_text.hpp"
#include "framework/values/result.hpp"

#include <sys/types.h>

#include <nlohmann/json.hpp>

#include <ctime>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>

namespace lumacast {

/// Renames `from` over `to`; answers 0 or an errno value. A seam for tests.
using RenameFile = std::function<int(const std::filesystem::path& from, const std::filesystem::path& to)>;

/// The system's rename(2).
int system_rename(const std::filesystem::path& from, const std::filesystem::path& to);

/// How deeply a store file may nest its arrays and objects: as deeply as the JSON reader
/// allows, deeper than a page call. A value a call sets sits at least two levels inside the
/// call and one inside the file, so every value a page can store is read back, and so is a
/// file an earlier version left deeper than a call may now reach.
inline constexpr std::size_t max_store_depth = max_json_depth;

/// How large a store file may be. It is read whole and held as one JSON value, several
/// times its size; nothing larger is read, and no save writes more.
inline constexpr std::uint64_t max_store_file_size = 64 * 1024 * 1024;

/// What a store file holds: one JSON object, or, when the file holds something else, why not.
struct StoreFileContent {
    nlohmann::ordered_json data = nlohmann::ordered_json::object();
    /// Set when the file is not one JSON object (`data` is then empty).
    std::optional<std::string> unreadable;
};

/// Reads a store file: a missing or empty (0-byte) file is an empty store. Whatever else
/// stands at the path and cannot be read as a regular file of at most `max_store_file_size`
/// is unreadable: a named pipe, a device or a folder (not read from), a socket, a link that
/// loops, a file that may not be read or whose reads fail, one larger than the bound (not
/// read from when its length says so). Fails only when the program itself lacks the means to
/// open the file (descriptors, memory), which says nothing of the file.
Result<StoreFileContent> read_store_file(const std::filesystem::path& path);

/// Moves an unreadable store file aside, into the same folder under its name followed by
/// ".unreadable-" and the local time (20261215T221500), with "-2", "-3"… when that name is
/// taken, so that no file is ever replaced. Answers the new path.
Result<std::filesystem::path> keep_unreadable_store_file(const std::filesystem::path& path,
                                                         std::time_t now = std::time(nullptr));

/// The name under which a save writes before it renames: "<store>.tmp-<pid>-<n>".
std::filesystem::path temporary_store_file(const std::filesystem::path& path, pid_t pid, unsigned n);

/// Removes what interrupted saves of `path` left beside it: files named as
/// `temporary_store_file` names them whose process is `own` or no longer runs. A live
/// process's file may be a save in progress and is left alone, as is every other name.
void remove_stale_temporaries(const std::filesystem::path& path, pid_t own);

/// Writes a store's JSON with two-space indentation: to a temporary file beside `path`,
/// flushed to the disk, then renamed over `path`, so `path` always holds either the old or
/// the new content whole. Creates the folder when it is missing. Fails with "the settings
/// could not be saved to PATH: REASON", REASON being the system's text, or, for a text longer
/// than `max_store_file_size`, which the next read would refuse, "it would be larger than
/// 64 MiB"; `path` is then left as it is.
Status write_store_file(const std::filesystem::path& path, const std::string& text,
                        const RenameFile& rename = system_rename);

/// The text `write_store_file` writes for `data`.
std::string store_text(const nlohmann::ordered_json& data);

} // namespace lumacast
