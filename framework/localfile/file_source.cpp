#include "file_source.hpp"

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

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

namespace {

OpenFailure failure_of(int error) {
    switch (error) {
    case ENOENT:
    case ENOTDIR:
    case ENAMETOOLONG:
    case ELOOP:
        return OpenFailure::Missing;
    case EACCES:
    case EPERM:
        return OpenFailure::Refused;
    default:
        return OpenFailure::Failed;
    }
}

class SystemFileSource final : public FileSource {
  public:
    std::variant<OpenedFile, OpenFailure> open(const std::string& path) const override {
        // O_NONBLOCK keeps a named pipe from stalling the server in open(); it has no effect
        // on the reads of a regular file, the only kind that is served.
        int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
        if (fd < 0)
            return failure_of(errno);
        UniqueFd file(fd);
        struct stat status {};
        if (::fstat(file.get(), &status) != 0)
            return failure_of(errno);
        if (!S_ISREG(status.st_mode))
            return OpenFailure::NotAFile;
        return OpenedFile{std::move(file), static_cast<std::uint64_t>(status.st_size)};
    }
};

} // namespace

const FileSource& system_file_source() {
    static const SystemFileSource source;
    return source;
}

} // namespace lumacast
