#include "store_file.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <sstream>

namespace lumacast {

namespace fs = std::filesystem;

namespace {

std::string error_text(int code) {
    return std::strerror(code);
}

bool write_all(int fd, const std::string& text) {
    const char* at = text.data();
    std::size_t left = text.size();
    while (left > 0) {
        ssize_t written = ::write(fd, at, left);
        if (written < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        at += written;
        left -= static_cast<std::size_t>(written);
    }
    return true;
}

} // namespace

int system_rename(const fs::path& from, const fs::path& to) {
    return ::rename(from.c_str(), to.c_str()) == 0 ? 0 : errno;
}

std::string store_text(const nlohmann::ordered_json& data) {
    return data.dump(2, ' ', false, nlohmann::ordered_json::error_handler_t::replace);
}

Result<nlohmann::ordered_json> read_store_file(const fs::path& path) {
    std::error_code error;
    if (!fs::exists(path, error)) {
        if (error && error != std::errc::no_such_file_or_directory)
            return Error{"cannot open the store " + path.string() + ": " + error.message()};
        return nlohmann::ordered_json::object();
    }
    std::ifstream file(path, std::ios::binary);
    if (!file)
        return Error{"cannot open the store " + path.string() + ": " + error_text(errno)};
    std::ostringstream bytes;
    bytes << file.rdbuf();
    auto data = nlohmann::ordered_json::parse(bytes.str(), nullptr, false);
    if (data.is_discarded() || !data.is_object())
        return Error{"cannot open the store " + path.string() +
                     ": the file does not hold one JSON object; it is left as it is"};
    return data;
}

Status write_store_file(const fs::path& path, const std::string& text, const RenameFile& rename) {
    std::error_code error;
    fs::path folder = path.parent_path();
    if (!folder.empty()) {
        fs::create_directories(folder, error);
        if (error)
            return Error{"cannot save the store " + path.string() + ": " + error.message()};
    }

    // A name of its own for every write, so two writers never share a temporary file.
    static std::atomic<unsigned> counter{0};
    fs::path temporary = path;
    temporary += ".tmp-" + std::to_string(::getpid()) + "-" + std::to_string(counter++);

    int fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
    if (fd < 0)
        return Error{"cannot save the store " + path.string() + ": " + error_text(errno)};
    bool written = write_all(fd, text) && ::fsync(fd) == 0;
    int write_error = errno;
    if (::close(fd) != 0 && written) {
        written = false;
        write_error = errno;
    }
    if (!written) {
        ::unlink(temporary.c_str());
        return Error{"cannot save the store " + path.string() + ": " + error_text(write_error)};
    }
    if (int code = rename(temporary, path); code != 0) {
        ::unlink(temporary.c_str());
        return Error{"cannot save the store " + path.string() + ": " + error_text(code)};
    }
    // The rename is durable only once the folder's entry is on the disk as well.
    if (int dir = ::open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        dir >= 0) {
        ::fsync(dir);
        ::close(dir);
    }
    return success();
}

} // namespace lumacast
