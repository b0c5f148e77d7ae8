/*
 * Tests FsService, the file service that pages call, through a fixture that builds a temporary
 * tree: a media folder with a binary file, a text file, a hidden file and two symlinks, and a web
 * folder that the scope denies. The testing_support helpers send each operation with JSON or byte
 * arguments through an InlineExecutor, so background work finishes within the call; a reply
 * carries ok and a text that holds JSON on success. The tests cover listing, details, reading
 * whole files and line by line, size bounds, the scope, bad input, and each page's limit of open
 * line readers. HeldExecutor delays background work to test a page that ends while its reader is
 * being opened.
 */
#include "framework/context.hpp"
#include "framework/services/fs_service.hpp"
#include "tests/support/service_calls.hpp"
#include "tests/support/temp_folder.hpp"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <optional>
#include <utility>
#include <vector>

namespace lumacast {
namespace {

namespace fs = std::filesystem;
// Arguments keep their members in order, as pages send them.
using json = nlohmann::ordered_json;
using testing_support::InlineExecutor;

class FsServiceTest : public testing::Test {
  protected:
    void SetUp() override {
        // create_directories makes the missing parents too, so root/media and root/web need no
        // call of their own.
        fs::create_directories(root / "media/sub");
        fs::create_directories(root / "web/inside");
        // A three-byte file whose first byte is zero; the length argument keeps that byte, which a
        // plain string literal would cut off.
        std::ofstream(root / "media/a.jpg", std::ios::binary) << std::string("\x00\xFF\x10", 3);
        // CRLF, LF, an empty line and no final newline; the line reader answers "one", "two", ""
        // and "four".
        std::ofstream(root / "media/notes.txt") << "one\r\ntwo\n\nfour";
        std::ofstream(root / "media/.hidden") << "";
        // A link to a file, for the listing and stat tests.
        fs::create_symlink(root / "media/a.jpg", root / "media/link.jpg");
        // A link from an allowed folder into the denied web folder, so the scope test can check
        // that paths are judged by where they lead.
        fs::create_symlink(root / "web/inside", root / "media/into-web");

        // Builds the first service with the default bound; the huge-file test expects that bound
        // to refuse a file as larger than 256 MiB.
        limit_reads(max_read_size);
    }

    // Makes the service afresh, reading at most `limit` bytes of a file.
    void limit_reads(std::uint64_t limit) {
        // Allows every path but those below root/web, which the scope test uses.
        FileAccessScope lists{.allow = {ScopeValue{{"path", "**"}}},
                              .deny = {ScopeValue{{"path", (root / "web/**").string()}}}};
        auto scope = FileScope::compile(lists, UserFolders{}, false);
        // A failed ASSERT here returns only from this helper, leaving the test to go on with the
        // earlier service or none.
        ASSERT_TRUE(scope) << scope.error().message;
        // Replaces any earlier service, so a test that calls limit_reads starts with a fresh one.
        service = std::make_unique<FsService>(executor, std::move(*scope), limit);
    }

    // call returns the reply for checks on failures; ok expects success and returns the answer
    // parsed as JSON.
    Reply call(std::string_view operation, Payload args) {
        return testing_support::expect_answer(*service, operation, std::move(args));
    }
    json ok(std::string_view operation, json args) {
        return testing_support::expect_success(*service, operation, std::move(args));
    }
    std::string path(const char* relative) const { return (root / relative).string(); }

    // Sorted so that two snapshots compare equal whatever the iteration order; by default the
    // iterator does not follow directory links, so into-web is not entered.
    std::vector<std::string> tree() const {
        std::vector<std::string> paths;
        for (const auto& entry : fs::recursive_directory_iterator(root))
            paths.push_back(entry.path().string());
        std::sort(paths.begin(), paths.end());
        return paths;
    }

    InlineExecutor executor;
    testing_support::TempFolder temp{"lumacast-fs"};
    // temp is declared before root, so the folder exists when root binds to it; service is
    // declared last and so is destroyed before the folder is removed.
    const fs::path& root = temp.root();
    std::unique_ptr<FsService> service;
};

TEST_F(FsServiceTest, ListsAFolder) {
    // read_dir answers an array with one object per entry.
    json entries = ok("read_dir", {{"path", path("media")}});
    std::map<std::string, json> by_name;
    for (const json& entry : entries)
        by_name[entry["name"].get<std::string>()] = entry;
    // Six entries: a.jpg, notes.txt, .hidden, link.jpg, into-web and sub; hidden names are listed,
    // and so is a link whose target is denied.
    ASSERT_EQ(by_name.size(), 6u);
    EXPECT_EQ(by_name["a.jpg"],
              (json{{"isDirectory", false}, {"isFile", true}, {"isSymlink", false}, {"name", "a.jpg"}}));
    EXPECT_EQ(by_name["sub"]["isDirectory"], true);
    EXPECT_EQ(by_name[".hidden"]["isFile"], true);
    // A link reports isSymlink and the kind of its target, so link.jpg is also a file.
    EXPECT_EQ(by_name["link.jpg"],
              (json{{"isDirectory", false}, {"isFile", true}, {"isSymlink", true}, {"name", "link.jpg"}}));
    EXPECT_FALSE(call("read_dir", json{{"path", path("missing")}}).ok);
    // A file is not a folder, so listing it fails.
    EXPECT_FALSE(call("read_dir", json{{"path", path("media/a.jpg")}}).ok);
}

TEST_F(FsServiceTest, DetailsOfAPath) {
    struct stat info {};
    ASSERT_EQ(::stat(path("media/a.jpg").c_str(), &info), 0);
    json details = ok("stat", {{"path", path("media/a.jpg")}});
    EXPECT_EQ(details["isFile"], true);
    EXPECT_EQ(details["isDirectory"], false);
    EXPECT_EQ(details["isSymlink"], false);
    EXPECT_EQ(details["size"], 3);
    // mtime is in milliseconds: seconds × 1000 plus nanoseconds / 1000000, so 5 s and 250000000 ns
    // give 5250.
    EXPECT_EQ(details["mtime"], info.st_mtim.tv_sec * 1000 + info.st_mtim.tv_nsec / 1000000);
    EXPECT_EQ(ok("stat", {{"path", path("media/sub")}})["isDirectory"], true);
    // A link is reported as one, with the details of what it points to.
    json linked = ok("stat", {{"path", path("media/link.jpg")}});
    EXPECT_EQ(linked["isSymlink"], true);
    EXPECT_EQ(linked["isFile"], true);
    EXPECT_EQ(linked["size"], 3);
    EXPECT_EQ(linked["mtime"], details["mtime"]);
    // Neither a missing path nor a link to one has details; the error names the path.
    fs::create_symlink(root / "media/gone.jpg", root / "media/dangling.jpg");
    for (const char* missing : {"media/none.jpg", "media/dangling.jpg"}) {
        Reply answer = call("stat", json{{"path", path(missing)}});
        EXPECT_FALSE(answer.ok) << missing;
        // The error ends with the system text for a missing path, even for a link that exists but
        // points nowhere.
        EXPECT_EQ(answer.text, "cannot read the details of " + path(missing) + ": No such file or directory");
    }
}

TEST_F(FsServiceTest, ReadsFilesAndLines) {
    EXPECT_EQ(ok("exists", {{"path", path("media/a.jpg")}}), json(true));
    EXPECT_EQ(ok("exists", {{"path", path("media/none")}}), json(false));
    EXPECT_EQ(ok("read_file", {{"path", path("media/a.jpg")}}), json::array({0, 255, 16}));
    EXPECT_EQ(ok("read_text_file", {{"path", path("media/notes.txt")}}), json("one\r\ntwo\n\nfour"));

    // The reader id is handed back as the page would send it.
    auto rid = ok("open_lines", {{"path", path("media/notes.txt")}});
    // With a count of 2 the first two lines come back, and done is false while lines remain.
    EXPECT_EQ(ok("next_lines", {{"rid", rid}, {"count", 2}}),
              json::parse(R"({"done": false, "lines": ["one", "two"]})"));
    // Without a count the rest is read: the empty line is kept, the carriage return after "one"
    // was dropped, and done becomes true.
    EXPECT_EQ(ok("next_lines", {{"rid", rid}}), json::parse(R"({"done": true, "lines": ["", "four"]})"));
    // A reader that reached its end is removed, so its id no longer works.
    EXPECT_FALSE(call("next_lines", json{{"rid", rid}}).ok); // a finished reader is gone
}

TEST_F(FsServiceTest, AFolderIsNotAFileToRead) {
    fs::create_symlink(root / "media/sub", root / "media/link-to-sub");
    for (const char* operation : {"read_file", "read_text_file", "open_lines"}) {
        for (const char* folder : {"media/sub", "media/link-to-sub"}) {
            Reply reply = call(operation, json{{"path", path(folder)}});
            EXPECT_FALSE(reply.ok) << operation << " " << folder << ": " << reply.text;
            // Each operation fails with the system text for a directory, whether the folder is
            // named directly or through a link.
            EXPECT_EQ(reply.text, "cannot open " + path(folder) + ": Is a directory");
        }
    }
    // Id 1 was never issued, since each open above failed.
    EXPECT_FALSE(call("next_lines", json{{"rid", 1}}).ok); // no reader was opened
}

TEST_F(FsServiceTest, OnlyRegularFilesAreRead) {
    // Read as files, a pipe without a writer would hold a worker for good and /dev/zero would
    // fill the memory.
    ASSERT_EQ(::mkfifo(path("pipe").c_str(), 0600), 0);
    fs::create_symlink("/dev/zero", root / "zero-link");
    const std::pair<std::string, const char*> cases[] = {
        {path("pipe"), "a named pipe"},
        {path("zero-link"), "a character device"},
        {"/dev/zero", "a character device"},
        {"/dev/null", "a character device"},
    };
    for (const auto& [file, kind] : cases) {
        for (const char* operation : {"read_file", "read_text_file", "open_lines"}) {
            Reply reply = call(operation, json{{"path", file}});
            EXPECT_FALSE(reply.ok) << operation << " " << file;
            // The error names the kind of file; a link to /dev/zero is judged by its target.
            EXPECT_EQ(reply.text, "cannot open " + file + ": it is " + kind + ", not a regular file");
        }
    }
    EXPECT_EQ(ok("read_text_file", {{"path", path("media/notes.txt")}}), json("one\r\ntwo\n\nfour"));
    // Reading refuses the pipe, but stat still answers it and reports that it is not a file.
    EXPECT_EQ(ok("stat", {{"path", path("pipe")}})["isFile"], false);
}

TEST_F(FsServiceTest, EveryByteReadsAsItsNumber) {
    std::string bytes;
    json numbers = json::array();
    // All 256 byte values come back as 0 to 255, so bytes are read as unsigned.
    for (int byte = 0; byte < 256; ++byte) {
        bytes += static_cast<char>(byte);
        numbers.push_back(byte);
    }
    std::ofstream(root / "media/every-byte.bin", std::ios::binary) << bytes;
    EXPECT_EQ(ok("read_file", {{"path", path("media/every-byte.bin")}}), numbers);
    // An empty file reads as an empty array.
    EXPECT_EQ(ok("read_file", {{"path", path("media/.hidden")}}), json::array());
}

TEST_F(FsServiceTest, AReadEndsAtItsBound) {
    constexpr std::uint64_t limit = 64 * 1024;
    limit_reads(limit);
    std::ofstream(root / "media/exact.txt") << std::string(limit, 'a');
    std::ofstream(root / "media/over.txt") << "";
    // resize_file makes a file one byte over the bound without writing its content.
    fs::resize_file(root / "media/over.txt", limit + 1);
    struct Case {
        std::string path;
        std::string failure; // empty when the read succeeds
    } cases[] = {
        {path("media/exact.txt"), ""},
        {"/proc/self/status", ""},
        {path("media/over.txt"), "it is larger than 64 KiB"},
        {"/proc/self/pagemap", "it is larger than 64 KiB"},
        {"/proc/self/mem", "Input/output error"},
    };
    for (const Case& c : cases) {
        for (const char* operation : {"read_file", "read_text_file"}) {
            SCOPED_TRACE(std::string(operation) + " " + c.path);
            Reply reply = call(operation, json{{"path", c.path}});
            if (c.failure.empty()) {
                EXPECT_TRUE(reply.ok) << reply.text;
                // A successful read answers JSON that is not empty.
                EXPECT_FALSE(json::parse(reply.text).empty());
            } else {
                EXPECT_FALSE(reply.ok);
                EXPECT_EQ(reply.text, "cannot read " + c.path + ": " + c.failure);
            }
        }
    }
    // Exactly the bound is still allowed: 65536 bytes come back whole.
    EXPECT_EQ(ok("read_text_file", {{"path", path("media/exact.txt")}}), json(std::string(limit, 'a')));
}

TEST_F(FsServiceTest, AFileLargerThanAReadTakesIsRefusedUnread) {
    // 64 GiB that take no room on the disk: read, they would fill the memory.
    std::ofstream(root / "media/huge.bin") << "";
    // 64 << 30 bytes is 64 GiB; the file is refused by its size, as larger than the 256 MiB
    // default, before any byte is read.
    fs::resize_file(root / "media/huge.bin", std::uint64_t{64} << 30);
    for (const char* operation : {"read_file", "read_text_file"}) {
        Reply reply = call(operation, json{{"path", path("media/huge.bin")}});
        EXPECT_FALSE(reply.ok) << operation;
        EXPECT_EQ(reply.text, "cannot read " + path("media/huge.bin") + ": it is larger than 256 MiB");
    }
}

// make_fs_service returns a factory that takes its scope from
// context.permissions.global_scopes["fs"] and fails when a pattern cannot be compiled.
TEST(FsServiceFactory, AScopePatternThatDoesNotCompileStopsTheStartUp) {
    InlineExecutor executor;
    AppContext context;
    context.identity.identifier = "com.olvarn.lumacast";
    ServiceEnv env{executor, context};
    // A scope value given as a plain string; the fixture gives the same kind of value as an object
    // with a path member.
    context.permissions.global_scopes["fs"] = FileAccessScope{.allow = {ScopeValue("**")}, .deny = {}};
    auto made = make_fs_service()(env);
    ASSERT_TRUE(made) << made.error().message;
    EXPECT_EQ((*made)->name(), "fs");

    // The unclosed bracket makes this deny pattern fail to compile, so the factory fails instead
    // of starting with a partial scope.
    context.permissions.global_scopes["fs"].deny.push_back(ScopeValue{{"path", "/data/[/**"}});
    auto refused = make_fs_service()(env);
    ASSERT_FALSE(refused);
    EXPECT_NE(refused.error().message.find("does not compile"), std::string::npos) << refused.error().message;
}

TEST_F(FsServiceTest, CreatesFolders) {
    ok("mkdir", {{"path", path("made")}});
    EXPECT_TRUE(fs::is_directory(root / "made"));
    // A folder that already exists is an error, and a missing parent is one too unless recursive
    // is set.
    EXPECT_FALSE(call("mkdir", json{{"path", path("made")}}).ok);
    EXPECT_FALSE(call("mkdir", json{{"path", path("deep/er")}}).ok);
    ok("mkdir", {{"path", path("deep/er")}, {"recursive", true}});
    EXPECT_TRUE(fs::is_directory(root / "deep/er"));
}

TEST_F(FsServiceTest, EveryOperationObeysTheScope) {
    // A snapshot to prove that no refused call created anything.
    const auto before = tree();
    const std::string inside = path("web/inside");
    struct Case {
        const char* operation;
        std::string path;
    } cases[] = {
        {"exists", inside},
        {"read_dir", inside},
        {"stat", inside},
        {"read_file", inside + "/x"},
        {"read_text_file", inside},
        {"open_lines", inside},
        {"mkdir", inside + "/new"},
        {"read_dir", path("media/into-web")},
        {"mkdir", path("media/into-web/new")},
        {"mkdir", path("nowhere/../web/new")},
    };
    // The cases reach the denied folder directly, through the into-web link, and through ".."
    // after a folder that does not exist; each one must be refused with the path echoed as it was
    // given.
    for (const Case& c : cases) {
        // recursive is true in every call, so the mkdir cases would create their parents if the
        // scope let them through.
        Reply reply = call(c.operation, json{{"path", c.path}, {"recursive", true}});
        EXPECT_FALSE(reply.ok) << c.operation << " " << c.path;
        EXPECT_EQ(reply.text, "forbidden path: " + c.path);
    }
    EXPECT_EQ(ok("exists", {{"path", path("web")}}), json(true)); // the folder itself is allowed
    EXPECT_EQ(tree(), before);
}

TEST_F(FsServiceTest, BadInputFailsClearlyAndChangesNothing) {
    const auto before = tree();
    const std::string long_path = "/" + std::string(100 * 1024, 'a');
    // A path with a NUL and then an "x"; the length argument keeps both characters.
    const std::string nul_path = path("made") + std::string("\0x", 2);
    std::vector<std::pair<const char*, Payload>> cases;
    for (const char* operation :
         {"exists", "read_dir", "stat", "read_file", "read_text_file", "open_lines", "mkdir"}) {
        // A byte payload where JSON arguments are expected.
        cases.emplace_back(operation, BytesPayload{0x7B, 0x7D});
        // Arguments that are not an object.
        cases.emplace_back(operation, json("path"));
        cases.emplace_back(operation, json::object());
        // A path that is a number, and then one that is an array.
        cases.emplace_back(operation, json{{"path", 12}});
        cases.emplace_back(operation, json{{"path", json::array({"/tmp"})}});
        // An empty path, one with an embedded NUL, and one of over 100 KiB.
        cases.emplace_back(operation, json{{"path", ""}});
        cases.emplace_back(operation, json{{"path", nul_path}});
        cases.emplace_back(operation, json{{"path", long_path}});
    }
    // recursive must be a boolean, not text.
    cases.emplace_back("mkdir", json{{"path", path("made")}, {"recursive", "yes"}});
    cases.emplace_back("next_lines", json::object());
    // A reader id must be a number, must name an open reader, and needs a positive count.
    cases.emplace_back("next_lines", json{{"rid", "1"}});
    cases.emplace_back("next_lines", json{{"rid", 77}});
    cases.emplace_back("next_lines", json{{"rid", 1}, {"count", 0}});
    cases.emplace_back("next_lines", json{{"rid", 1}, {"count", -3}});
    // write_file is not an operation of this service.
    cases.emplace_back("write_file", json{{"path", path("made")}});
    for (auto& [operation, args] : cases) {
        Reply reply = call(operation, args);
        EXPECT_FALSE(reply.ok) << operation;
        EXPECT_FALSE(reply.text.empty());
        // Every error stays under 200 characters, even for the 100 KiB path, so messages never
        // echo a long input in full.
        EXPECT_LT(reply.text.size(), 200u) << operation;
    }
    EXPECT_EQ(tree(), before);
}

// The descriptors this process holds open.
std::size_t open_descriptors() {
    std::size_t count = 0;
    // The iterator holds a descriptor of its own while counting, but it does so in every call, so
    // differences between counts are exact.
    for (auto it = fs::directory_iterator("/proc/self/fd"); it != fs::directory_iterator(); ++it)
        ++count;
    return count;
}

// Each line reader holds its file open until it is read to its end or its page ends; a page
// that opened readers without end would leave the program without descriptors.
class LineReaderTest : public FsServiceTest {
  protected:
    // call_service may give no answer; that becomes a failed reply, so tests see it as a refusal.
    // The window argument names the calling page.
    Reply open_from(std::string_view window) {
        return testing_support::call_service(*service, "open_lines", json{{"path", path("media/notes.txt")}},
                                             window)
            .value_or(Reply::failure("no answer"));
    }
    Reply next_from(std::string_view window, const std::string& rid) {
        // The id text from open_lines is parsed back into a JSON number for next_lines.
        return testing_support::call_service(*service, "next_lines", json{{"rid", json::parse(rid)}}, window)
            .value_or(Reply::failure("no answer"));
    }
    // Opens `count` readers from the page of `window`; their ids.
    std::vector<std::string> open_many(std::string_view window, std::size_t count) {
        std::vector<std::string> ids;
        for (std::size_t i = 0; i < count; ++i) {
            Reply reply = open_from(window);
            EXPECT_TRUE(reply.ok) << window << " " << i << ": " << reply.text;
            ids.push_back(reply.text);
        }
        return ids;
    }

    // The refusal expected once a page has 64 readers open.
    const std::string full =
        "cannot open " + path("media/notes.txt") +
        ": the page already holds 64 line readers open; each closes when it is read to its end";
};

TEST_F(LineReaderTest, APageHoldsAtMost64Open) {
    const std::size_t before = open_descriptors();
    auto operator_readers = open_many("operator", 64);
    for (int more = 0; more < 3; ++more) {
        Reply refused = open_from("operator");
        EXPECT_FALSE(refused.ok);
        EXPECT_EQ(refused.text, full);
    }
    // Each open reader holds one descriptor.
    EXPECT_EQ(open_descriptors(), before + 64);

    // The other window's page counts its own.
    auto output_readers = open_many("output", 64);
    // The output page gets its own 64 before it is refused.
    EXPECT_EQ(open_from("output").text, full);

    // A reader read to its end closes, and its place is free again.
    EXPECT_TRUE(next_from("operator", operator_readers[10]).ok);
    EXPECT_EQ(open_descriptors(), before + 127);
    EXPECT_TRUE(open_from("operator").ok);
    EXPECT_EQ(open_from("operator").text, full);
    // The freed place is taken again, bringing the count back to 128.
    EXPECT_EQ(open_descriptors(), before + 128);
}

TEST_F(LineReaderTest, TheReadersOfAPageThatEndsAreClosed) {
    const std::size_t before = open_descriptors();
    auto operator_readers = open_many("operator", 64);
    auto output_readers = open_many("output", 3);
    // Ending the operator page closes its 64 readers and leaves the 3 of the output page.
    service->page_ended("operator");
    EXPECT_EQ(open_descriptors(), before + 3);
    for (const std::string& rid : {operator_readers.front(), operator_readers.back()}) {
        Reply gone = next_from("operator", rid);
        EXPECT_FALSE(gone.ok);
        // Ids from an ended page are unknown afterwards.
        EXPECT_EQ(gone.text, "no open line reader " + rid);
    }
    // The other page reads on, and the window's next page opens as many as the first.
    EXPECT_EQ(json::parse(next_from("output", output_readers[1]).text)["lines"],
              json::array({"one", "two", "", "four"}));
    // A new page in the same window starts again with 64 places.
    open_many("operator", 64);
    EXPECT_EQ(open_from("operator").text, full);
    service->page_ended("output");
    service->page_ended("operator");
    // Ending both pages closes every reader these tests opened.
    EXPECT_EQ(open_descriptors(), before);
}

// Holds background work until the test lets it run.
class HeldExecutor : public Executor {
  public:
    // Background work is queued, while main-thread work runs at once.
    void run_in_background(std::function<void()> work) override { m_held.push_back(std::move(work)); }
    void run_on_main(std::function<void()> work) override { work(); }
    void run_held() {
        // exchange empties the queue before running it, so work queued while this loop runs is
        // kept for a later call.
        for (auto& work : std::exchange(m_held, {}))
            work();
    }

  private:
    std::vector<std::function<void()>> m_held;
};

TEST_F(LineReaderTest, AReaderOpenedAsItsPageEndsIsClosedAtOnce) {
    HeldExecutor held;
    auto scope =
        FileScope::compile(FileAccessScope{.allow = {ScopeValue("**")}, .deny = {}}, UserFolders{}, false);
    ASSERT_TRUE(scope) << scope.error().message;
    // No bound is given, so the service uses its default.
    FsService slow(held, std::move(*scope));
    const std::size_t before = open_descriptors();

    std::optional<Reply> answer;
    CommandCall call;
    call.name = "fs.open_lines";
    call.args = json{{"path", path("media/notes.txt")}};
    // Window label, web-view label, URL and local flag, in that order.
    call.source = CallSource{"operator", "operator", "lumacast://localhost/index.html", true};
    // Stores the reply, so the test can check it after the held work runs.
    call.responder = Responder([&answer](Reply reply) { answer = std::move(reply); });
    // With the held executor, the open is only queued, and no answer exists yet.
    slow.call("open_lines", call);
    // The page ends while the open is still queued, so the service must close the reader as soon
    // as it is opened.
    slow.page_ended("operator"); // before the file is open
    held.run_held();
    ASSERT_TRUE(answer);
    EXPECT_FALSE(answer->ok);
    EXPECT_EQ(answer->text, "cannot open " + path("media/notes.txt") + ": the page that asked has gone");
    // The reader's descriptor was closed, so the count is back to where it started.
    EXPECT_EQ(open_descriptors(), before);
}

} // namespace
} // namespace lumacast
