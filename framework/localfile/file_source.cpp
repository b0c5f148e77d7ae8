/*
 * Opens files for the local-file scheme through open_regular_file and sorts its errors into the
 * four OpenFailure kinds, a non-regular file being NotAFile.
 */
#include "framework/localfile/file_source.hpp"

#include <cerrno>

namespace lumacast {

namespace {

// Errors meaning the name leads to nothing, including a symlink loop or an over-long name, count
// as Missing; permission errors as Refused; any other as Failed.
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
        auto opened = open_regular_file(path);
        if (auto* file = std::get_if<OpenedFile>(&opened))
            return std::move(*file);
        const OpenError& error = std::get<OpenError>(opened);
        return error.code == OpenError::not_a_regular_file ? OpenFailure::NotAFile : failure_of(error.code);
    }
};

} // namespace

const FileSource& system_file_source() {
    static const SystemFileSource source;
    return source;
}

} // namespace lumacast
