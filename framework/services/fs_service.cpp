/*
 * Runs the "fs" service. call reads an operation's arguments on the calling thread into a Work
 * closure over the shared State. It then hands that closure to the executor's background side,
 * which checks the path against the configured and own scopes, does the work and posts the reply
 * back to the main thread. State holds the scopes, the read limit and the table of open line
 * readers. open_lines, next_lines and page_ended meet in that table under readers_mutex, and a
 * per-window count of ended pages lets an open that finishes after its page has gone refuse.
 * Whole-file reads go through open_file, and byte replies are written straight as text.
 */
#include "framework/services/fs_service.hpp"

#include "framework/context.hpp"
#include "framework/permissions/user_folders.hpp"
#include "framework/services/call_args.hpp"
#include "framework/values/regular_file.hpp"

#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <map>
#include <mutex>
#include <vector>

namespace lumacast {

namespace fs = std::filesystem;
using nlohmann::json;

namespace {

// How many lines one next_lines call hands back when the page does not say.
constexpr std::uint64_t default_line_batch = 1000;

std::string system_error(int code) {
    return std::strerror(code);
}

// Gives, for example, "cannot read folder /x: No such file or directory".
Reply failure_for(const std::string& what, const std::string& path, const std::error_code& error) {
    return Reply::failure("cannot " + what + " " + path + ": " + error.message());
}

// Only a regular file is read: a named pipe without a writer would hold a worker for good,
// and a device such as /dev/zero never ends.
Result<OpenedFile> open_file(const std::string& path) {
    auto opened = open_regular_file(path);
    if (auto* error = std::get_if<OpenError>(&opened))
        return Error{"cannot open " + path + ": " + error->reason()};
    return std::move(std::get<OpenedFile>(opened));
}

Result<std::string> read_whole(const std::string& path, std::uint64_t limit) {
    auto opened = open_file(path);
    if (!opened)
        return opened.error();
    // The limit bounds the read, so a file larger than read_limit fails here instead of filling
    // memory.
    auto bytes = read_content(*opened, limit);
    if (!bytes)
        return Error{"cannot read " + path + ": " + bytes.error().message};
    return bytes;
}

// The bytes as a JSON array of numbers, written straight from them: as a JSON value of one
// element for each byte, a file would take some twenty times its size before it is text.
std::string byte_array_text(std::string_view bytes) {
    // Brackets and commas together take size + 1 characters. For the bytes 7, 42 and 200 that is
    // 4, the digits add 1 + 2 + 3, and the total of 10 matches "[7,42,200]". An empty input needs
    // 2 for "[]".
    std::size_t length = bytes.empty() ? 2 : bytes.size() + 1;
    for (unsigned char byte : bytes)
        length += byte >= 100 ? 3 : byte >= 10 ? 2 : 1;
    std::string text;
    text.reserve(length);
    text += '[';
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        if (i > 0)
            text += ',';
        // A byte is at most 255, so three characters always hold its digits.
        char digits[3];
        // The byte goes through unsigned char first, so a signed char of 200 is never written as
        // -56.
        auto end = std::to_chars(digits, digits + sizeof digits,
                                 static_cast<unsigned>(static_cast<unsigned char>(bytes[i])))
                       .ptr;
        text.append(digits, end);
    }
    text += ']';
    return text;
}

// A text file read a line at a time. Calls for one reader may overlap; they take turns.
class LineReader {
  public:
    // The reader owns the stream from here on. The destructor closes it and frees the buffer that
    // getline grew.
    explicit LineReader(FILE* file) : m_file(file) {}
    ~LineReader() {
        std::free(m_line);
        std::fclose(m_file);
    }
    LineReader(const LineReader&) = delete;
    LineReader& operator=(const LineReader&) = delete;

    // Up to `count` lines without their line ends ("\n" or "\r\n"), and whether the file
    // has ended.
    std::pair<json, bool> next(std::uint64_t count) {
        // Overlapping calls would otherwise share one stream position and one line buffer.
        std::lock_guard lock(m_mutex);
        json lines = json::array();
        while (lines.size() < count) {
            // getline grows m_line and m_capacity itself. It returns -1 both at the end and on a
            // read error, and both end the reader.
            ssize_t length = ::getline(&m_line, &m_capacity, m_file);
            if (length < 0)
                return {std::move(lines), true};
            std::string_view line(m_line, static_cast<std::size_t>(length));
            // "a\r\n" and "a\n" both become "a". A last line with no newline is kept whole, unless
            // it ends in "\r".
            if (line.ends_with('\n'))
                line.remove_suffix(1);
            if (line.ends_with('\r'))
                line.remove_suffix(1);
            lines.push_back(std::string(line));
        }
        // When the batch fills exactly at the end of the file, the peek reports done now, so the
        // page does not need one more call that returns nothing.
        return {std::move(lines), at_end()};
    }

  private:
    bool at_end() {
        // Reads one byte ahead and pushes it back, so the next getline still sees it.
        int next = std::fgetc(m_file);
        if (next == EOF)
            return true;
        std::ungetc(next, m_file);
        return false;
    }

    std::mutex m_mutex;
    FILE* m_file;
    char* m_line = nullptr;
    std::size_t m_capacity = 0;
};

} // namespace

struct FsService::State {
    FileScope configured;
    FileScope own; // empty: the service adds nothing of its own while it runs
    std::uint64_t read_limit = max_read_size;

    // The open line readers by id, each with the window whose page opened it, and how many
    // pages of each window have ended: a reader whose page ended while its file was being
    // opened is closed at once.
    struct OpenReader {
        std::string window;
        std::shared_ptr<LineReader> reader;
    };
    std::mutex readers_mutex;
    std::map<std::uint64_t, OpenReader> readers;
    // std::less<> lets find take a string_view without building a std::string.
    std::map<std::string, std::uint64_t, std::less<>> pages_ended;
    // The counter only increases, so an id is never handed out twice.
    std::uint64_t next_reader = 1;

    std::uint64_t pages_ended_of(std::string_view window) {
        std::lock_guard lock(readers_mutex);
        auto found = pages_ended.find(window);
        return found == pages_ended.end() ? 0 : found->second;
    }

    Status decide(const std::string& path) const { return decide_path(path, configured, own); }

    Reply exists(const std::string& path) {
        std::error_code error;
        // An error is ignored and reads as false.
        bool found = fs::exists(path, error);
        return Reply::json(found ? "true" : "false");
    }

    Reply read_dir(const std::string& path) {
        std::error_code error;
        fs::directory_iterator it(path, error);
        if (error)
            return failure_for("read folder", path, error);
        json entries = json::array();
        // An error while advancing is checked after the loop, and the whole listing then fails.
        for (; it != fs::directory_iterator(); it.increment(error)) {
            const fs::directory_entry& entry = *it;
            // A type query that fails on one entry gives false for that field instead of failing
            // the listing.
            std::error_code ignored;
            entries.push_back({{"name", entry.path().filename().string()},
                               {"isDirectory", entry.is_directory(ignored)},
                               {"isFile", entry.is_regular_file(ignored)},
                               {"isSymlink", entry.is_symlink(ignored)}});
        }
        if (error)
            return failure_for("read folder", path, error);
        return Reply::json(reply_text(entries));
    }

    Reply stat(const std::string& path) {
        // The path's own entry answers for anything but a link, which is then followed.
        struct stat info {};
        // lstat first lets isSymlink describe the path itself. Type, size and mtime then come from
        // the link's target, so a broken link fails.
        if (::lstat(path.c_str(), &info) != 0)
            return Reply::failure("cannot read the details of " + path + ": " + system_error(errno));
        bool is_link = S_ISLNK(info.st_mode);
        if (is_link && ::stat(path.c_str(), &info) != 0)
            return Reply::failure("cannot read the details of " + path + ": " + system_error(errno));
        json mtime = json(nullptr);
        // An all-zero mtime is reported as null. Otherwise the value is milliseconds: tv_sec 1 and
        // tv_nsec 500000000 give 1500.
        if (info.st_mtim.tv_sec != 0 || info.st_mtim.tv_nsec != 0)
            mtime = static_cast<std::int64_t>(info.st_mtim.tv_sec) * 1000 + info.st_mtim.tv_nsec / 1000000;
        json details = {{"isDirectory", S_ISDIR(info.st_mode)},
                        {"isFile", S_ISREG(info.st_mode)},
                        {"isSymlink", is_link},
                        {"size", static_cast<std::uint64_t>(info.st_size)},
                        {"mtime", mtime}};
        return Reply::json(reply_text(details));
    }

    Reply read_file(const std::string& path) {
        auto bytes = read_whole(path, read_limit);
        if (!bytes)
            return Reply::failure(bytes.error().message);
        return Reply::json(byte_array_text(*bytes));
    }

    Reply read_text_file(const std::string& path) {
        auto bytes = read_whole(path, read_limit);
        if (!bytes)
            return Reply::failure(bytes.error().message);
        // The bytes become a JSON string, and reply_text replaces any that are not UTF-8.
        return Reply::json(reply_text(json(std::move(*bytes))));
    }

    // `ended` is how many pages of the window had ended when the page asked.
    Reply open_lines(const std::string& path, const std::string& window, std::uint64_t ended) {
        auto opened = open_file(path);
        if (!opened)
            return Reply::failure(opened.error().message);
        // If fdopen fails, opened still owns the descriptor and closes it.
        FILE* file = ::fdopen(opened->fd.get(), "r");
        if (!file)
            return Reply::failure("cannot open " + path + ": " + system_error(errno));
        // The descriptor is released only after fdopen succeeds, so fclose and the owner never
        // both close it.
        opened->fd.release(); // the stream closes it now
        // The file is opened before the lock is taken, so slow disk work does not hold
        // readers_mutex.
        auto reader = std::make_shared<LineReader>(file);
        std::lock_guard lock(readers_mutex);
        // A count that differs from the one the call captured means the page ended while the file
        // was opening. Returning here drops the reader, which closes the file. A window with no
        // entry has never ended a page.
        if (auto found = pages_ended.find(window); found != pages_ended.end() && found->second != ended)
            return Reply::failure("cannot open " + path + ": the page that asked has gone");
        // The count is by window label, over every open reader.
        auto held = std::count_if(readers.begin(), readers.end(),
                                  [&window](const auto& entry) { return entry.second.window == window; });
        // With 64 readers already open for the window, the 65th fails and its file closes at once.
        if (static_cast<std::size_t>(held) >= max_line_readers)
            return Reply::failure("cannot open " + path + ": the page already holds " +
                                  std::to_string(max_line_readers) +
                                  " line readers open; each closes when it is read to its end");
        std::uint64_t id = next_reader++;
        readers.emplace(id, OpenReader{window, std::move(reader)});
        return Reply::json(std::to_string(id));
    }

    void close_readers_of(std::string_view window) {
        // The files close here, or where a read of one still under way lets go of it, outside
        // the lock.
        std::vector<std::shared_ptr<LineReader>> closing;
        std::lock_guard lock(readers_mutex);
        // The count rises even when the window holds no readers, so an open_lines still under way
        // sees that its page ended.
        ++pages_ended[std::string(window)];
        for (auto it = readers.begin(); it != readers.end();) {
            if (it->second.window == window) {
                closing.push_back(std::move(it->second.reader));
                it = readers.erase(it);
            } else {
                ++it;
            }
        }
    }

    Reply next_lines(std::uint64_t id, std::uint64_t count) {
        std::shared_ptr<LineReader> reader;
        {
            std::lock_guard lock(readers_mutex);
            auto found = readers.find(id);
            if (found == readers.end())
                return Reply::failure("no open line reader " + std::to_string(id));
            // The shared_ptr copy keeps the reader alive while it is read, even if
            // close_readers_of removes it meanwhile.
            reader = found->second.reader;
        }
        // The read runs without readers_mutex, so one slow file does not stall calls on other
        // readers.
        auto [lines, done] = reader->next(count);
        if (done) {
            std::lock_guard lock(readers_mutex);
            // Nothing happens if the page-end close already removed the id. The file closes when
            // the last shared_ptr lets go of it.
            readers.erase(id);
        }
        return Reply::json(reply_text(json{{"lines", lines}, {"done", done}}));
    }

    Reply mkdir(const std::string& path, bool recursive) {
        std::error_code error;
        // create_directories returns false for a folder that is already there, without an error,
        // so the recursive form accepts one. create_directory does the same, which the check below
        // turns into a failure.
        bool made = recursive ? fs::create_directories(path, error) : fs::create_directory(path, error);
        if (error)
            return failure_for("create folder", path, error);
        if (!made && !recursive)
            return Reply::failure("cannot create folder " + path + ": it already exists");
        return Reply::json("null");
    }
};

namespace {

using PathOperation = Reply (FsService::State::*)(const std::string&);

// The operations that take a path and nothing else; nullptr for any other name.
PathOperation path_operation(std::string_view operation) {
    // Holds the operations that take only a path. mkdir, open_lines and next_lines need more and
    // are handled in call.
    static constexpr std::pair<std::string_view, PathOperation> operations[] = {
        {"exists", &FsService::State::exists},
        {"read_dir", &FsService::State::read_dir},
        {"stat", &FsService::State::stat},
        {"read_file", &FsService::State::read_file},
        {"read_text_file", &FsService::State::read_text_file},
    };
    for (const auto& [name, operate] : operations) {
        if (name == operation)
            return operate;
    }
    return nullptr;
}

} // namespace

FsService::FsService(Executor& executor, FileScope configured, std::uint64_t read_limit)
    : m_executor(executor), m_state(std::make_shared<State>()) {
    m_state->configured = std::move(configured);
    m_state->read_limit = read_limit;
}

FsService::~FsService() = default;

void FsService::call(std::string_view operation, CommandCall& call) {
    Responder responder = call.responder;
    auto args = CallArgs::from(call.args);
    if (!args) {
        responder.fail(args.error().message);
        return;
    }

    using Work = std::function<Reply(State&)>;
    Work work;
    std::optional<std::string> path;
    // next_lines names no path, so path stays empty and no scope check runs for it.
    if (operation == "next_lines") {
        auto id = args->unsigned_number("rid");
        auto count = args->optional_unsigned("count", default_line_batch);
        if (!id || !count) {
            responder.fail(!id ? id.error().message : count.error().message);
            return;
        }
        // A count of 0 is refused, because a batch of no lines would never move the reader.
        if (*count == 0) {
            responder.fail("invalid argument count: expected a whole number of one or more");
            return;
        }
        work = [id = *id, count = *count](State& state) { return state.next_lines(id, count); };
    } else {
        // An unknown operation is reported as such, whatever its arguments.
        PathOperation operate = path_operation(operation);
        // The operation's name is checked before its arguments, so an unknown name is reported
        // even when path is missing or bad.
        if (!operate && operation != "mkdir" && operation != "open_lines") {
            responder.fail("fs." + std::string(operation) + " is not an operation of the file system");
            return;
        }
        auto named = args->path("path");
        if (!named) {
            responder.fail(named.error().message);
            return;
        }
        path = *named;
        const std::string& p = *path;
        if (operate) {
            // The lambdas capture p, the path's text, by value, so the text outlives this call.
            work = [p, operate](State& state) { return (state.*operate)(p); };
        } else if (operation == "open_lines") {
            const std::string& window = call.source.window_label;
            // The ended count is read now, on the calling thread. If the page ends before the
            // background open finishes, the count will differ and open_lines refuses.
            work = [p, window, ended = m_state->pages_ended_of(window)](State& state) {
                return state.open_lines(p, window, ended);
            };
        } else {
            auto recursive = args->optional_bool("recursive", false);
            if (!recursive) {
                responder.fail(recursive.error().message);
                return;
            }
            work = [p, recursive = *recursive](State& state) { return state.mkdir(p, recursive); };
        }
    }

    // The scope is decided in the background too: it reads the disk to find links and
    // canonical forms.
    m_executor.run_in_background(
        [state = m_state, &executor = m_executor, responder, path, work = std::move(work)] {
            Reply reply;
            // The scope decision sets a failure, and the work runs only when no failure has been
            // set.
            if (path) {
                if (Status allowed = state->decide(*path); !allowed)
                    reply = Reply::failure(allowed.error().message);
            }
            if (reply.ok)
                reply = work(*state);
            // The answer always goes back through the main thread, whether or not the work
            // succeeded.
            executor.run_on_main(
                [responder, reply = std::move(reply)]() mutable { responder.respond(std::move(reply)); });
        });
}

void FsService::page_ended(std::string_view window_label) {
    // Also counts the page as ended for any open_lines still under way.
    m_state->close_readers_of(window_label);
}

ServiceFactory make_fs_service() {
    return [](ServiceEnv& env) -> Result<std::unique_ptr<Service>> {
        bool literal_leading_dot = false;
        if (auto options = env.context.service_options.find("fs");
            options != env.context.service_options.end()) {
            const json& value = options->second;
            // The option counts only when it is a boolean. Any other value leaves it false.
            if (value.is_object() && value.contains("requireLiteralLeadingDot") &&
                value["requireLiteralLeadingDot"].is_boolean())
                literal_leading_dot = value["requireLiteralLeadingDot"].get<bool>();
        }
        FileAccessScope lists;
        // With no "fs" scope in the permission set, the lists stay empty.
        if (auto scope = env.context.permissions.global_scopes.find("fs");
            scope != env.context.permissions.global_scopes.end())
            lists = scope->second;
        UserFolders folders = user_folders(env.context.identity.identifier);
        auto scope = FileScope::compile(lists, folders, literal_leading_dot);
        if (!scope)
            return scope.error();
        // The read limit is left at its default, max_read_size.
        return std::unique_ptr<Service>(std::make_unique<FsService>(env.executor, std::move(*scope)));
    };
}

} // namespace lumacast
