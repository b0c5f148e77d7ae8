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
    if (code != not_a_regular_file)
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
        return OpenError{OpenError::not_a_regular_file, static_cast<mode_t>(status.st_mode & S_IFMT)};
    int flags = ::fcntl(file.get(), F_GETFL);
    if (flags < 0 || ::fcntl(file.get(), F_SETFL, flags & ~O_NONBLOCK) != 0)
        return OpenError{errno};
    return OpenedFile{std::move(file), static_cast<std::uint64_t>(status.st_size)};
}

Result<std::string> read_content(const OpenedFile& file, std::uint64_t limit) {
    const Error too_large{"it is larger than " + size_text(limit)};
    if (file.size > limit)
        return too_large;
    // The length the file had when it was opened is all that is read of it; only a file that
    // reports none is read to its end, in steps that double.
    const bool sized = file.size > 0;
    const std::uint64_t most = sized ? file.size : limit;
    constexpr std::uint64_t first_step = 64 * 1024;
    std::string bytes;
    std::size_t have = 0;
    for (;;) {
        if (have == bytes.size()) {
            if (have == most)
                break;
            bytes.resize(static_cast<std::size_t>(
                sized ? most : std::min(most, std::max(first_step, 2 * bytes.size()))));
        }
        ssize_t got = ::read(file.fd.get(), bytes.data() + have, bytes.size() - have);
        if (got == 0) {
            bytes.resize(have);
            return bytes;
        }
        if (got < 0) {
            if (errno == EINTR)
                continue;
            return Error{std::strerror(errno)};
        }
        have += static_cast<std::size_t>(got);
    }
    if (sized)
        return bytes;
    // As much as the limit allows has been read: a byte more tells a file that ends there
    // from one that runs on. A few more are asked for, as some files of /proc give whole
    // records or nothing (/proc/self/pagemap, eight bytes).
    for (;;) {
        char probe[64];
        ssize_t got = ::read(file.fd.get(), probe, sizeof probe);
        if (got == 0)
            return bytes;
        if (got > 0)
            return too_large;
        if (errno != EINTR)
            return Error{std::strerror(errno)};
    }
}

std::string size_text(std::uint64_t bytes) {
    constexpr std::uint64_t kib = 1024;
    constexpr std::uint64_t mib = 1024 * kib;
    if (bytes >= mib && bytes % mib == 0)
        return std::to_string(bytes / mib) + " MiB";
    if (bytes >= kib && bytes % kib == 0)
        return std::to_string(bytes / kib) + " KiB";
    return std::to_string(bytes) + (bytes == 1 ? " byte" : " bytes");
}

} // namespace lumacast
