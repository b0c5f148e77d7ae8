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
    /// The system's error number; 0 when the path opened but is no regular file.
    int code = 0;
    /// The type bits of the mode of what was opened, when `code` is 0.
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

/// Reads the rest of an open file; `expected` is the length it had, a hint only. Fails with
/// the system's text.
Result<std::string> read_to_end(const UniqueFd& file, std::uint64_t expected = 0);

} // namespace lumacast
