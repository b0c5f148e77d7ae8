#pragma once

#include "framework/values/result.hpp"

#include <sys/types.h>

#include <cstdint>
#include <string>
#include <variant>

namespace lumacast {

/// An open file descriptor, closed when the owner goes.
class UniqueFd {
  public:
    UniqueFd() = default;
    explicit UniqueFd(int fd) : m_fd(fd) {}
    UniqueFd(UniqueFd&& other) noexcept : m_fd(other.release()) {}
    UniqueFd& operator=(UniqueFd&& other) noexcept;
    UniqueFd(const UniqueFd&) = delete;
    UniqueFd& operator=(const UniqueFd&) = delete;
    ~UniqueFd();

    int get() const { return m_fd; }
    int release();
    explicit operator bool() const { return m_fd >= 0; }

  private:
    int m_fd = -1;
};

/// A regular file opened for reading, with its length at the time it was opened.
struct OpenedFile {
    UniqueFd fd;
    std::uint64_t size = 0;
};

/// Why a path did not open as a regular file.
struct OpenError {
    /// The `code` of a path that opened but is no regular file; `type` then tells what it is.
    static constexpr int not_a_regular_file = 0;

    /// The system's error number, or `not_a_regular_file`.
    int code = not_a_regular_file;
    /// The type bits of the mode of what was opened, when it is no regular file.
    mode_t type = 0;

    /// The system's text for `code`, "Is a directory" for a folder, or what else the path
    /// is: "it is a named pipe, not a regular file".
    std::string reason() const;
};

/// Opens `path` for reading when it is a regular file. A named pipe or a device is refused
/// before anything is read from it: the open does not wait for a pipe's writer, and it is
/// what was opened that is checked, not the name, so a link or a rename cannot slip one in
/// between the check and the reads.
std::variant<OpenedFile, OpenError> open_regular_file(const std::string& path);

/// Reads the content of a file just opened: at most the length it had when it was opened,
/// so a file that grows while it is read ends where it stood, and never more than `limit`
/// bytes. A file that reports no length, as those of /proc do whatever they hold, is read to
/// its end. Fails with the system's text, or with "it is larger than LIMIT" when the file
/// is, before anything is read when its length says so.
Result<std::string> read_content(const OpenedFile& file, std::uint64_t limit);

/// `bytes` as people read a size: "256 MiB", "64 KiB", "100 bytes".
std::string size_text(std::uint64_t bytes);

} // namespace lumacast
