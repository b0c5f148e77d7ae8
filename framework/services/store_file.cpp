#include "framework/services/store_file.hpp"

#include "framework/values/regular_file.hpp"

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <charconv>
#include <cstdio>
#include <cstring>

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

// The one text of every failed save: the page shows its reason, standard error all of it.
Error save_failure(const fs::path& path, const std::string& reason) {
    return Error{"the settings could not be saved to " + path.string() + ": " + reason};
}

// The rename of a file is durable only once its folder's entry is on the disk as well.
void sync_folder(const fs::path& folder) {
    if (int dir = ::open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        dir >= 0) {
        ::fsync(dir);
        ::close(dir);
    }
}

// The process id in a temporary file's name, when the name has exactly that form.
std::optional<pid_t> temporary_owner(const std::string& name, const std::string& prefix) {
    if (!name.starts_with(prefix))
        return std::nullopt;
    std::string_view rest = std::string_view(name).substr(prefix.size());
    auto dash = rest.find('-');
    if (dash == std::string_view::npos)
        return std::nullopt;
    auto digits = [](std::string_view text) {
        return !text.empty() && text.find_first_not_of("0123456789") == std::string_view::npos;
    };
    std::string_view pid_text = rest.substr(0, dash);
    if (!digits(pid_text) || !digits(rest.substr(dash + 1)))
        return std::nullopt;
    pid_t pid = 0;
    auto [end, error] = std::from_chars(pid_text.data(), pid_text.data() + pid_text.size(), pid);
    if (error != std::errc{} || end != pid_text.data() + pid_text.size() || pid <= 0)
        return std::nullopt;
    return pid;
}

} // namespace

int system_rename(const fs::path& from, const fs::path& to) {
    return ::rename(from.c_str(), to.c_str()) == 0 ? 0 : errno;
}

std::string store_text(const nlohmann::ordered_json& data) {
    return data.dump(2, ' ', false, nlohmann::ordered_json::error_handler_t::replace);
}

Result<StoreFileContent> read_store_file(const fs::path& path) {
    auto unreadable = [](std::string reason) {
        StoreFileContent content;
        content.unreadable = std::move(reason);
        return content;
    };
    auto opened = open_regular_file(path.string());
    if (auto* error = std::get_if<OpenError>(&opened)) {
        switch (error->code) {
        case ENOENT:
        case ENOTDIR:
            return StoreFileContent{};
        case EMFILE:
        case ENFILE:
        case ENOMEM:
            return Error{"cannot open the store " + path.string() + ": " + error->reason()};
        default:
            // A named pipe, a device or a folder holds no settings, and reading one could wait
            // or run on for good; nor does a socket, a link that loops or a file that may not
            // be read.
            return unreadable(error->reason());
        }
    }
    // A file whose reads fail, such as /proc/self/mem, or that runs on past the bound, such
    // as /proc/self/pagemap, is no more a store than a pipe is.
    auto bytes = read_content(std::get<OpenedFile>(opened), max_store_file_size);
    if (!bytes)
        return unreadable(bytes.error().message);
    const std::string& text = *bytes;
    // A file made but never written (a crash, a full disk) holds nothing to lose.
    if (text.empty())
        return StoreFileContent{};

    JsonText data = read_json_text(text);
    if (const auto* fault = std::get_if<JsonTextFault>(&data))
        return unreadable(fault->too_deep
                              ? "it nests deeper than " + std::to_string(max_store_depth) + " levels"
                              : std::string("it is not valid JSON"));
    auto& value = std::get<nlohmann::ordered_json>(data);
    if (!value.is_object())
        return unreadable("it does not hold one JSON object");
    StoreFileContent content;
    content.data = std::move(value);
    return content;
}

Result<fs::path> keep_unreadable_store_file(const fs::path& path, std::time_t now) {
    std::tm local{};
    char stamp[32] = "";
    if (localtime_r(&now, &local))
        std::strftime(stamp, sizeof stamp, "%Y%m%dT%H%M%S", &local);
    fs::path base = path;
    base += std::string(".unreadable-") + stamp;
    for (unsigned n = 1; n <= 1000; ++n) {
        fs::path kept = base;
        if (n > 1)
            kept += "-" + std::to_string(n);
        // Never over a file that is there: an earlier unreadable file may be the only copy
        // of someone's settings.
        if (::renameat2(AT_FDCWD, path.c_str(), AT_FDCWD, kept.c_str(), RENAME_NOREPLACE) == 0) {
            sync_folder(path.parent_path());
            return kept;
        }
        if (errno != EEXIST)
            return Error{"cannot move the unreadable store " + path.string() +
                         " aside: " + error_text(errno)};
    }
    return Error{"cannot move the unreadable store " + path.string() + " aside: every name is taken"};
}

fs::path temporary_store_file(const fs::path& path, pid_t pid, unsigned n) {
    fs::path temporary = path;
    temporary += ".tmp-" + std::to_string(pid) + "-" + std::to_string(n);
    return temporary;
}

void remove_stale_temporaries(const fs::path& path, pid_t own) {
    const std::string prefix = path.filename().string() + ".tmp-";
    std::error_code error;
    fs::directory_iterator it(path.parent_path().empty() ? fs::path(".") : path.parent_path(), error);
    for (; !error && it != fs::directory_iterator(); it.increment(error)) {
        auto owner = temporary_owner(it->path().filename().string(), prefix);
        if (!owner)
            continue;
        std::error_code ignored;
        if (it->symlink_status(ignored).type() != fs::file_type::regular)
            continue;
        bool gone = *owner == own || (::kill(*owner, 0) != 0 && errno == ESRCH);
        if (gone)
            fs::remove(it->path(), ignored);
    }
}

Status write_store_file(const fs::path& path, const std::string& text, const RenameFile& rename) {
    if (text.size() > max_store_file_size)
        return save_failure(path, "it would be larger than " + size_text(max_store_file_size));
    std::error_code error;
    fs::path folder = path.parent_path();
    if (!folder.empty()) {
        fs::create_directories(folder, error);
        if (error)
            return save_failure(path, error.message());
    }

    // A name of its own for every write, so two writers never share a temporary file.
    static std::atomic<unsigned> counter{0};
    fs::path temporary = temporary_store_file(path, ::getpid(), counter++);

    int fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
    if (fd < 0)
        return save_failure(path, error_text(errno));
    bool written = write_all(fd, text) && ::fsync(fd) == 0;
    int write_error = errno;
    if (::close(fd) != 0 && written) {
        written = false;
        write_error = errno;
    }
    if (!written) {
        ::unlink(temporary.c_str());
        return save_failure(path, error_text(write_error));
    }
    if (int code = rename(temporary, path); code != 0) {
        ::unlink(temporary.c_str());
        return save_failure(path, error_text(code));
    }
    sync_folder(folder);
    return success();
}

} // namespace lumacast
