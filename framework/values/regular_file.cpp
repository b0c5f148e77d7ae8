#include "framework/values/regular_file.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

namespace lumacast {

UniqueFd& UniqueFd::operator=(UniqueFd&& other) noexcept {
    if (this != &other) {
        if (m_fd >= 0)
            ::close(m_fd);
        m_fd = other.release();
    }
    return *this;
}

UniqueFd::~UniqueFd() {
    if (m_fd >= 0)
        ::close(m_fd);
}

int UniqueFd::release() {
    int fd = m_fd;
    m_fd = -1;
    return fd;
}

std::string OpenError::reason() const {
    if (code != 0)
        return std::strerror(code);
    const char* kind = "something else";
    switch (type) {
    case S_IFDIR:
        return std::strerror(EISDIR);
    case S_IFIFO:
        kind = "a named pipe";
        break;
    case S_IFCHR:
        kind = "a character device";
        break;
    case S_IFBLK:
        kind = "a block device";
        break;
    case S_IFSOCK:
        kind = "a socket";
        break;
    }
    return std::string("it is ") + kind + ", not a regular file";
}

std::variant<OpenedFile, OpenError> open_regular_file(const std::string& path) {
    // Without O_NONBLOCK a named pipe with no writer would hold the open for good. It has no
    // effect on a regular file, and is cleared once the file is known to be one.
    int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
    if (fd < 0)
        return OpenError{errno};
    UniqueFd file(fd);
    struct stat status {};
    if (::fstat(file.get(), &status) != 0)
        return OpenError{errno};
    if (!S_ISREG(status.st_mode))
        return OpenError{0, static_cast<mode_t>(status.st_mode & S_IFMT)};
    int flags = ::fcntl(file.get(), F_GETFL);
    if (flags < 0 || ::fcntl(file.get(), F_SETFL, flags & ~O_NONBLOCK) != 0)
        return OpenError{errno};
    return OpenedFile{std::move(file), static_cast<std::uint64_t>(status.st_size)};
}

Result<std::string> read_to_end(const UniqueFd& file, std::uint64_t expected) {
    std::string bytes;
    // A file may grow or shrink after it was opened; the length only saves reallocations.
    constexpr std::uint64_t most_reserved = 64 * 1024 * 1024;
    bytes.reserve(static_cast<std::size_t>(std::min(expected, most_reserved)));
    char buffer[64 * 1024];
    for (;;) {
        ssize_t got = ::read(file.get(), buffer, sizeof buffer);
        if (got == 0)
            return bytes;
        if (got < 0) {
            if (errno == EINTR)
                continue;
            return Error{std::strerror(errno)};
        }
        bytes.append(buffer, static_cast<std::size_t>(got));
    }
}

} // namespace lumacast
