#include "framework/context.hpp"
#include "framework/services/fs_service.hpp"
#include "tests/support/service_calls.hpp"
#include "tests/support/temp_folder.hpp"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>

namespace lumacast {
namespace {

namespace fs = std::filesystem;
// Arguments keep their members in order, as pages send them.
using json = nlohmann::ordered_json;
using testing_support::InlineExecutor;

class FsServiceTest : public testing::Test {
  protected:
    void SetUp() override {
        fs::create_directories(root / "media/sub");
        fs::create_directories(root / "web/inside");
        std::ofstream(root / "media/a.jpg", std::ios::binary) << std::string("\x00\xFF\x10", 3);
        std::ofstream(root / "media/notes.txt") << "one\r\ntwo\n\nfour";
        std::ofstream(root / "media/.hidden") << "";
        fs::create_symlink(root / "media/a.jpg", root / "media/link.jpg");
        fs::create_symlink(root / "web/inside", root / "media/into-web");

        FileAccessScope lists{.allow = {ScopeValue{{"path", "**"}}},
                              .deny = {ScopeValue{{"path", (root / "web/**").string()}}}};
        auto scope = FileScope::compile(lists, UserFolders{}, false);
        ASSERT_TRUE(scope) << scope.error().message;
        service = std::make_unique<FsService>(executor, std::move(*scope));
    }

    Reply call(std::string_view operation, Payload args) {
        return testing_support::expect_answer(*service, operation, std::move(args));
    }
    json ok(std::string_view operation, json args) {
        return testing_support::expect_success(*service, operation, std::move(args));
    }
    std::string path(const char* relative) const { return (root / relative).string(); }

    std::vector<std::string> tree() const {
        std::vector<std::string> paths;
        for (const auto& entry : fs::recursive_directory_iterator(root))
            paths.push_back(entry.path().string());
        std::sort(paths.begin(), paths.end());
        return paths;
    }

    InlineExecutor executor;
    testing_support::TempFolder temp{"lumacast-fs"};
    const fs::path& root = temp.root();
    std::unique_ptr<FsService> service;
};

TEST_F(FsServiceTest, ListsAFolder) {
    json entries = ok("read_dir", {{"path", path("media")}});
    std::map<std::string, json> by_name;
    for (const json& entry : entries)
        by_name[entry["name"].get<std::string>()] = entry;
    ASSERT_EQ(by_name.size(), 6u);
    EXPECT_EQ(by_name["a.jpg"],
              (json{{"isDirectory", false}, {"isFile", true}, {"isSymlink", false}, {"name", "a.jpg"}}));
    EXPECT_EQ(by_name["sub"]["isDirectory"], true);
    EXPECT_EQ(by_name[".hidden"]["isFile"], true);
    EXPECT_EQ(by_name["link.jpg"],
              (json{{"isDirectory", false}, {"isFile", true}, {"isSymlink", true}, {"name", "link.jpg"}}));
    EXPECT_FALSE(call("read_dir", json{{"path", path("missing")}}).ok);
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
        EXPECT_EQ(answer.text, "cannot read the details of " + path(missing) + ": No such file or directory");
    }
}

TEST_F(FsServiceTest, ReadsFilesAndLines) {
    EXPECT_EQ(ok("exists", {{"path", path("media/a.jpg")}}), json(true));
    EXPECT_EQ(ok("exists", {{"path", path("media/none")}}), json(false));
    EXPECT_EQ(ok("read_file", {{"path", path("media/a.jpg")}}), json::array({0, 255, 16}));
    EXPECT_EQ(ok("read_text_file", {{"path", path("media/notes.txt")}}), json("one\r\ntwo\n\nfour"));

    auto rid = ok("open_lines", {{"path", path("media/notes.txt")}});
    EXPECT_EQ(ok("next_lines", {{"rid", rid}, {"count", 2}}),
              json::parse(R"({"done": false, "lines": ["one", "two"]})"));
    EXPECT_EQ(ok("next_lines", {{"rid", rid}}), json::parse(R"({"done": true, "lines": ["", "four"]})"));
    EXPECT_FALSE(call("next_lines", json{{"rid", rid}}).ok); // a finished reader is gone
}

TEST_F(FsServiceTest, AFolderIsNotAFileToRead) {
    fs::create_symlink(root / "media/sub", root / "media/link-to-sub");
    for (const char* operation : {"read_file", "read_text_file", "open_lines"}) {
        for (const char* folder : {"media/sub", "media/link-to-sub"}) {
            Reply reply = call(operation, json{{"path", path(folder)}});
            EXPECT_FALSE(reply.ok) << operation << " " << folder << ": " << reply.text;
            EXPECT_EQ(reply.text, "cannot open " + path(folder) + ": Is a directory");
        }
    }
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
            EXPECT_EQ(reply.text, "cannot open " + file + ": it is " + kind + ", not a regular file");
        }
    }
    EXPECT_EQ(ok("read_text_file", {{"path", path("media/notes.txt")}}), json("one\r\ntwo\n\nfour"));
    EXPECT_EQ(ok("stat", {{"path", path("pipe")}})["isFile"], false);
}

TEST(FsServiceFactory, AScopePatternThatDoesNotCompileStopsTheStartUp) {
    InlineExecutor executor;
    AppContext context;
    context.identity.identifier = "com.olvarn.lumacast";
    ServiceEnv env{executor, context};
    context.permissions.global_scopes["fs"] = FileAccessScope{.allow = {ScopeValue("**")}, .deny = {}};
    auto made = make_fs_service()(env);
    ASSERT_TRUE(made) << made.error().message;
    EXPECT_EQ((*made)->name(), "fs");

    context.permissions.global_scopes["fs"].deny.push_back(ScopeValue{{"path", "/data/[/**"}});
    auto refused = make_fs_service()(env);
    ASSERT_FALSE(refused);
    EXPECT_NE(refused.error().message.find("does not compile"), std::string::npos) << refused.error().message;
}

TEST_F(FsServiceTest, CreatesFolders) {
    ok("mkdir", {{"path", path("made")}});
    EXPECT_TRUE(fs::is_directory(root / "made"));
    EXPECT_FALSE(call("mkdir", json{{"path", path("made")}}).ok);
    EXPECT_FALSE(call("mkdir", json{{"path", path("deep/er")}}).ok);
    ok("mkdir", {{"path", path("deep/er")}, {"recursive", true}});
    EXPECT_TRUE(fs::is_directory(root / "deep/er"));
}

TEST_F(FsServiceTest, EveryOperationObeysTheScope) {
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
    for (const Case& c : cases) {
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
    const std::string nul_path = path("made") + std::string("\0x", 2);
    std::vector<std::pair<const char*, Payload>> cases;
    for (const char* operation :
         {"exists", "read_dir", "stat", "read_file", "read_text_file", "open_lines", "mkdir"}) {
        cases.emplace_back(operation, BytesPayload{0x7B, 0x7D});
        cases.emplace_back(operation, json("path"));
        cases.emplace_back(operation, json::object());
        cases.emplace_back(operation, json{{"path", 12}});
        cases.emplace_back(operation, json{{"path", json::array({"/tmp"})}});
        cases.emplace_back(operation, json{{"path", ""}});
        cases.emplace_back(operation, json{{"path", nul_path}});
        cases.emplace_back(operation, json{{"path", long_path}});
    }
    cases.emplace_back("mkdir", json{{"path", path("made")}, {"recursive", "yes"}});
    cases.emplace_back("next_lines", json::object());
    cases.emplace_back("next_lines", json{{"rid", "1"}});
    cases.emplace_back("next_lines", json{{"rid", 77}});
    cases.emplace_back("next_lines", json{{"rid", 1}, {"count", 0}});
    cases.emplace_back("next_lines", json{{"rid", 1}, {"count", -3}});
    cases.emplace_back("write_file", json{{"path", path("made")}});
    for (auto& [operation, args] : cases) {
        Reply reply = call(operation, args);
        EXPECT_FALSE(reply.ok) << operation;
        EXPECT_FALSE(reply.text.empty());
        EXPECT_LT(reply.text.size(), 200u) << operation;
    }
    EXPECT_EQ(tree(), before);
}

} // namespace
} // namespace lumacast
