#pragma once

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

/// Why a file could not be served.
enum class OpenFailure {
    Missing,  // no such file
    Refused,  // the system refuses access
    NotAFile, // a folder, a device, a pipe: nothing with a length to serve
    Failed,   // any other error of the system
};

/// How the local-file scheme opens files: the system's, or a fake in tests.
class FileSource {
  public:
    virtual ~FileSource() = default;
    virtual std::variant<OpenedFile, OpenFailure> open(const std::string& path) const = 0;
};

/// Opens files with the system's calls; only regular files are opened.
const FileSource& system_file_source();

} // namespace lumacast
