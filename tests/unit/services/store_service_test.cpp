#include "framework/calls/command.hpp"
#include "framework/services/store_service.hpp"
#include "tests/support/file_contents.hpp"
#include "tests/support/service_calls.hpp"
#include "tests/support/temp_folder.hpp"

#include <gtest/gtest.h>

#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <sstream>

namespace lumacast {
namespace {

namespace fs = std::filesystem;
// Arguments keep their members in order, as pages send them.
using json = nlohmann::ordered_json;
using testing_support::call_service;
using testing_support::InlineExecutor;

constexpr auto read = testing_support::read_file;
constexpr auto write = testing_support::write_file;

// Leaves a Unix socket at `path`, as a program that listens there would.
void make_socket(const fs::path& path) {
    int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    ASSERT_GE(fd, 0) << std::strerror(errno);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    ASSERT_LT(path.string().size(), sizeof address.sun_path);
    std::memcpy(address.sun_path, path.c_str(), path.string().size());
    int bound = ::bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address);
    int error = errno;
    ::close(fd);
    ASSERT_EQ(bound, 0) << std::strerror(error);
}

// Every file below `folder` with its content.
std::map<std::string, std::string> snapshot(const fs::path& folder) {
    std::map<std::string, std::string> files;
    if (!fs::exists(folder))
        return files;
    for (const auto& entry : fs::recursive_directory_iterator(folder))
        files[entry.path().string()] = entry.is_regular_file() ? read(entry.path()) : "<folder>";
    return files;
}

class StoreServiceTest : public testing::Test {
  protected:
    std::unique_ptr<StoreService> make(RenameFile rename = system_rename) {
        return std::make_unique<StoreService>(executor, folder, std::move(rename));
    }

    Reply call(StoreService& service, std::string_view operation, json args) {
        return testing_support::expect_answer(service, operation, std::move(args));
    }
    json ok(StoreService& service, std::string_view operation, json args) {
        return testing_support::expect_success(service, operation, std::move(args));
    }

    std::uint64_t load(StoreService& service, const std::string& path = "settings.json") {
        return ok(service, "load", {{"path", path}}).get<std::uint64_t>();
    }

    InlineExecutor executor;
    testing_support::TempFolder temp{"lumacast-store"};
    const fs::path& root = temp.root();
    fs::path folder = root / "data/com.olvarn.lumacast";
};

TEST_F(StoreServiceTest, FirstSaveCreatesTheFileWithTwoSpaceIndentation) {
    auto service = make();
    auto rid = load(*service);
    EXPECT_FALSE(fs::exists(folder / "settings.json")); // loading alone writes nothing
    ok(*service, "set",
       {{"rid", rid}, {"key", "settings"}, {"value", {{"folders", {"/m"}}, {"transitionMs", 400}}}});
    ok(*service, "save", {{"rid", rid}});
    EXPECT_EQ(
        read(folder / "settings.json"),
        "{\n  \"settings\": {\n    \"folders\": [\n      \"/m\"\n    ],\n    \"transitionMs\": 400\n  }\n}");
    EXPECT_EQ(snapshot(folder).size(), 1u); // no temporary file left beside it
}

TEST_F(StoreServiceTest, ReopeningReadsBackTheSameJson) {
    json record = {{"folders", json::array()}, {"outputDisplayName", nullptr}, {"playlist", {"/a.mp4"}},
                   {"scaleMode", "fill"},      {"transitionMs", 0.5},          {"unknown", {{"kept", true}}}};
    {
        auto service = make();
        auto rid = load(*service);
        ok(*service, "set", {{"rid", rid}, {"key", "settings"}, {"value", record}});
        ok(*service, "save", {{"rid", rid}});
    }
    auto service = make();
    auto rid = load(*service);
    EXPECT_EQ(ok(*service, "get", {{"rid", rid}, {"key", "settings"}}), json::array({record, true}));
    EXPECT_EQ(ok(*service, "get", {{"rid", rid}, {"key", "absent"}}), json::array({nullptr, false}));
}

// `{"other": ` + `depth` nested arrays + `, "settings": …}`, as a program might leave it.
std::string nested_file(std::size_t depth) {
    return "{\"other\": " + std::string(depth, '[') + std::string(depth, ']') +
           ", \"settings\": {\"folders\": [\"/m\"]}}";
}

// The files beside the store whose names begin with `prefix`.
std::vector<fs::path> files_named(const fs::path& folder, const std::string& prefix) {
    std::vector<fs::path> found;
    for (const auto& entry : fs::directory_iterator(folder)) {
        if (entry.path().filename().string().starts_with(prefix))
            found.push_back(entry.path());
    }
    return found;
}

TEST_F(StoreServiceTest, AnUnreadableFileIsKeptAsideAndTheStoreStartsAfresh) {
    const std::string cases[] = {
        "{\"settings\": {\"folders\": [\"/m\",\n", // cut short
        "[1, 2]",
        "\"settings\"",
        "  \n",
        "{\"settings\": \"\xff\"}", // not UTF-8
        nested_file(60'000),        // too deep to hold safely: about 120 KB
    };
    for (const std::string& content : cases) {
        SCOPED_TRACE(content.substr(0, 40));
        fs::remove_all(folder);
        fs::create_directories(folder);
        write(folder / "settings.json", content);
        testing::internal::CaptureStderr();
        {
            auto service = make();
            auto rid = ok(*service, "load", {{"path", "settings.json"}, {"defaults", {{"fresh", true}}}});
            EXPECT_EQ(ok(*service, "keys", {{"rid", rid}}), json::array({"fresh"}));
            ok(*service, "set", {{"rid", rid}, {"key", "settings"}, {"value", "changed"}});
            ok(*service, "save", {{"rid", rid}});
        }
        const std::string said = testing::internal::GetCapturedStderr();

        auto kept = files_named(folder, "settings.json.unreadable-");
        ASSERT_EQ(kept.size(), 1u);
        EXPECT_EQ(read(kept.front()), content);
        EXPECT_NE(said.find(kept.front().string()), std::string::npos) << said;
        EXPECT_EQ(std::count(said.begin(), said.end(), '\n'), 1) << said;
        EXPECT_EQ(json::parse(read(folder / "settings.json")),
                  (json{{"fresh", true}, {"settings", "changed"}}));

        // The next start reads what was saved; the kept file stays as it is.
        auto service = make();
        auto rid = load(*service);
        EXPECT_EQ(ok(*service, "get", {{"rid", rid}, {"key", "settings"}}), json::array({"changed", true}));
        EXPECT_EQ(files_named(folder, "settings.json.unreadable-"), kept);
    }
}

TEST_F(StoreServiceTest, AnEmptyFileIsNoFile) {
    fs::create_directories(folder);
    write(folder / "settings.json", "");
    auto service = make();
    auto rid = ok(*service, "load", {{"path", "settings.json"}, {"defaults", {{"a", 1}}}});
    EXPECT_EQ(ok(*service, "entries", {{"rid", rid}}), json::parse(R"([["a", 1]])"));
    EXPECT_EQ(snapshot(folder).size(), 1u); // nothing kept aside
}

TEST_F(StoreServiceTest, DeeplyNestedFilesOpenUpToTheLimit) {
    fs::create_directories(folder);
    write(folder / "settings.json", nested_file(30'000));
    auto service = make();
    auto rid = load(*service);
    EXPECT_EQ(ok(*service, "get", {{"rid", rid}, {"key", "settings"}}),
              json::array({{{"folders", {"/m"}}}, true}));
    EXPECT_TRUE(files_named(folder, "settings.json.unreadable-").empty());
    // Written back with two-space indentation, 30,000 levels come to about 1.8 GB.
    ok(*service, "clear", {{"rid", rid}});
}

TEST_F(StoreServiceTest, TheDeepestValueACallMaySetIsSavedSmallAndReadBack) {
    auto service = make();
    auto rid = load(*service);
    // The value sits two levels inside the call, {"args": {"value": …}}, and one inside the file.
    const std::size_t levels = max_call_depth - 2;
    const std::string value = std::string(levels, '[') + std::string(levels, ']');
    auto set = read_call_text(R"({"cmd":"store.set","args":{"rid":)" + std::to_string(rid) +
                              R"(,"key":"deep","value":)" + value + "}}");
    ASSERT_TRUE(set) << set.error().message;
    ASSERT_EQ(call_service(*service, "set", std::move(set->args)).value_or(Reply::failure("no answer")).text,
              "null");
    ok(*service, "save", {{"rid", rid}});
    // Each level stands on two lines of its own, indented two spaces more than the one around
    // it: about 0.5 MB here, where a value 32,766 levels deep took 2 GB.
    EXPECT_LT(fs::file_size(folder / "settings.json"), 600'000u);

    auto reopened = make();
    EXPECT_EQ(ok(*reopened, "get", {{"rid", load(*reopened)}, {"key", "deep"}})[0].dump(), value);
}

TEST_F(StoreServiceTest, OpeningAFileRemovesTheTemporariesOfInterruptedSaves) {
    fs::create_directories(folder);
    const std::string own = std::to_string(::getpid());
    const std::string stale[] = {
        "settings.json.tmp-" + own + "-0", "settings.json.tmp-" + own + "-17",
        "settings.json.tmp-999999999-3", // no such process
    };
    const std::string kept[] = {
        "settings.json.tmp-1-0", // a live process may be saving right now
        "settings.json.tmp-" + own + "-1.bak",
        "settings.json.tmp-" + own,
        "settings.json.tmp--1-0",
        "settings.json.tmp-x-0",
        "settings.json.tmp-" + own + "-",
        "other.json.tmp-" + own + "-0",
        "settings.jsonx.tmp-" + own + "-0",
        "notes.txt",
    };
    for (const auto& name : stale)
        write(folder / name, "{\"half\": ");
    for (const auto& name : kept)
        write(folder / name, "mine");
    fs::create_directory(folder / ("settings.json.tmp-" + own + "-5")); // not a file of ours

    auto service = make();
    load(*service);
    for (const auto& name : stale)
        EXPECT_FALSE(fs::exists(folder / name)) << name;
    for (const auto& name : kept)
        EXPECT_EQ(read(folder / name), "mine") << name;
    EXPECT_TRUE(fs::is_directory(folder / ("settings.json.tmp-" + own + "-5")));
}

TEST_F(StoreServiceTest, AReloadOfAnUnreadableFileKeepsTheStoreAndTheFile) {
    fs::create_directories(folder);
    auto service = make();
    auto rid = load(*service);
    ok(*service, "set", {{"rid", rid}, {"key", "settings"}, {"value", "held"}});
    write(folder / "settings.json", "[1]");
    testing::internal::CaptureStderr();
    Reply reply = call(*service, "reload", {{"rid", rid}});
    testing::internal::GetCapturedStderr();
    EXPECT_FALSE(reply.ok);
    auto kept = files_named(folder, "settings.json.unreadable-");
    ASSERT_EQ(kept.size(), 1u);
    EXPECT_NE(reply.text.find(kept.front().string()), std::string::npos) << reply.text;
    EXPECT_EQ(read(kept.front()), "[1]");
    EXPECT_EQ(ok(*service, "get", {{"rid", rid}, {"key", "settings"}}), json::array({"held", true}));
}

TEST_F(StoreServiceTest, ASaveInterruptedBeforeTheRenameLeavesTheOldFileWhole) {
    {
        auto service = make();
        auto rid = load(*service);
        ok(*service, "set", {{"rid", rid}, {"key", "settings"}, {"value", "old"}});
        ok(*service, "save", {{"rid", rid}});
    }
    const std::string old_content = read(folder / "settings.json");

    fs::path left_behind;
    auto crashing = make([&](const fs::path& from, const fs::path&) {
        // The new content is whole on the disk, but the program goes before it replaces the old.
        left_behind = from;
        EXPECT_NE(read(from).find("new"), std::string::npos);
        return EIO;
    });
    auto rid = load(*crashing);
    ok(*crashing, "set", {{"rid", rid}, {"key", "settings"}, {"value", "new"}});
    Reply reply = call(*crashing, "save", {{"rid", rid}});
    EXPECT_FALSE(reply.ok);
    EXPECT_NE(reply.text.find("settings.json"), std::string::npos);
    EXPECT_EQ(read(folder / "settings.json"), old_content);
    EXPECT_FALSE(fs::exists(left_behind));
}

TEST_F(StoreServiceTest, AFailedSaveSaysWhyOnceAndTheNextSaveThatSucceedsWritesTheRecord) {
    const fs::path store_path = folder / "settings.json";
    struct Case {
        const char* name;
        std::function<void()> break_it; // makes the saves fail
        std::function<void()> mend_it;  // lets them succeed again
        int rename_error;               // what the rename answers while it is broken, 0: the system's
        std::string reason;
    };
    int rename_error = 0;
    const Case cases[] = {
        {"the data folder's path is taken by a plain file",
         [&] {
             fs::remove_all(root / "data");
             write(root / "data", "a file");
         },
         [&] { fs::remove(root / "data"); }, 0, "Not a directory"},
        {"the file is immutable", [] {}, [] {}, EPERM, "Operation not permitted"},
        {"the mount is read-only", [] {}, [] {}, EROFS, "Read-only file system"},
        {"the disk is full", [] {}, [] {}, ENOSPC, "No space left on device"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fs::remove_all(root / "data");
        fs::create_directories(root / "data");
        auto service = make([&](const fs::path& from, const fs::path& to) {
            return rename_error != 0 ? rename_error : system_rename(from, to);
        });
        auto rid = load(*service);
        c.break_it();
        rename_error = c.rename_error;
        ok(*service, "set", {{"rid", rid}, {"key", "settings"}, {"value", "changed"}});

        testing::internal::CaptureStderr();
        Reply reply = call(*service, "save", {{"rid", rid}});
        const std::string said = testing::internal::GetCapturedStderr();
        const std::string text =
            "the settings could not be saved to " + store_path.string() + ": " + c.reason;
        EXPECT_FALSE(reply.ok);
        EXPECT_EQ(reply.text, text);
        EXPECT_EQ(said, "lumacast: " + text + "\n");
        // The record stays as it was changed, and nothing is left behind in the folder.
        EXPECT_EQ(ok(*service, "get", {{"rid", rid}, {"key", "settings"}}), json::array({"changed", true}));
        if (fs::is_directory(folder)) {
            EXPECT_EQ(snapshot(folder).size(), 0u);
        }

        c.mend_it();
        rename_error = 0;
        testing::internal::CaptureStderr();
        ok(*service, "save", {{"rid", rid}});
        EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
        EXPECT_EQ(json::parse(read(store_path)), (json{{"settings", "changed"}}));
    }
}

TEST_F(StoreServiceTest, TheLastWriteWhenTheProgramEndsSaysWhyItFailed) {
    auto service = make();
    auto rid = load(*service);
    ok(*service, "set", {{"rid", rid}, {"key", "unsaved"}, {"value", 42}});
    fs::create_directories(root / "data");
    write(folder, "a file where the folder goes");
    testing::internal::CaptureStderr();
    service.reset();
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "lumacast: the settings could not be saved to " +
                                                          (folder / "settings.json").string() +
                                                          ": Not a directory\n");
}

TEST_F(StoreServiceTest, ASettingsFileThatCannotBeReadAsARegularFileIsKeptAside) {
    fs::create_directories(folder);
    const fs::path store_path = folder / "settings.json";
    struct Case {
        const char* name;
        std::function<void()> make_it;
        fs::file_type kept_as;
        std::string reason;
    } cases[] = {
        {"a named pipe with no writer", [&] { ASSERT_EQ(::mkfifo(store_path.c_str(), 0600), 0); },
         fs::file_type::fifo, "it is a named pipe, not a regular file"},
        {"a link to a device that never ends", [&] { fs::create_symlink("/dev/zero", store_path); },
         fs::file_type::symlink, "it is a character device, not a regular file"},
        {"a folder", [&] { fs::create_directory(store_path); }, fs::file_type::directory, "Is a directory"},
        {"a socket, which does not open", [&] { make_socket(store_path); }, fs::file_type::socket,
         "No such device or address"},
        {"a link that loops", [&] { fs::create_symlink("settings.json", store_path); },
         fs::file_type::symlink, "Too many levels of symbolic links"},
        {"a link to a file whose reads fail", [&] { fs::create_symlink("/proc/self/mem", store_path); },
         fs::file_type::symlink, "Input/output error"},
        {"a link to a file of /proc that never ends",
         [&] { fs::create_symlink("/proc/self/pagemap", store_path); }, fs::file_type::symlink,
         "it is larger than 64 MiB"},
        {"a file larger than a store may be",
         [&] {
             write(store_path, "");
             fs::resize_file(store_path, max_store_file_size + 1);
         },
         fs::file_type::regular, "it is larger than 64 MiB"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        for (const auto& entry : fs::directory_iterator(folder))
            fs::remove_all(entry.path());
        c.make_it();
        testing::internal::CaptureStderr();
        auto service = make();
        auto rid = ok(*service, "load", {{"path", "settings.json"}, {"defaults", {{"fresh", true}}}});
        const std::string said = testing::internal::GetCapturedStderr();
        EXPECT_EQ(ok(*service, "keys", {{"rid", rid}}), json::array({"fresh"}));
        EXPECT_NE(said.find("(" + c.reason + ")"), std::string::npos) << said;
        EXPECT_EQ(std::count(said.begin(), said.end(), '\n'), 1) << said;

        auto kept = files_named(folder, "settings.json.unreadable-");
        ASSERT_EQ(kept.size(), 1u);
        EXPECT_EQ(fs::symlink_status(kept.front()).type(), c.kept_as);
        ok(*service, "save", {{"rid", rid}});
        EXPECT_EQ(json::parse(read(store_path)), (json{{"fresh", true}}));
    }
}

TEST_F(StoreServiceTest, OpenStoresAreWrittenWhenTheProgramEnds) {
    {
        auto service = make();
        auto rid = load(*service);
        ok(*service, "set", {{"rid", rid}, {"key", "unsaved"}, {"value", 42}});
    }
    EXPECT_EQ(json::parse(read(folder / "settings.json")), (json{{"unsaved", 42}}));
}

TEST_F(StoreServiceTest, Operations) {
    auto service = make();
    auto rid =
        ok(*service, "load", {{"path", "sub/state.json"}, {"defaults", {{"a", 1}}}}).get<std::uint64_t>();
    EXPECT_EQ(load(*service, "sub/state.json"), rid); // one name, one store
    EXPECT_EQ(load(*service, "sub/./state.json"), rid);
    EXPECT_EQ(ok(*service, "get_store", {{"path", "sub/state.json"}}), json(rid));
    EXPECT_EQ(ok(*service, "get_store", {{"path", "other.json"}}), json(nullptr));

    EXPECT_EQ(ok(*service, "entries", {{"rid", rid}}), json::parse(R"([["a", 1]])"));
    ok(*service, "set", {{"rid", rid}, {"key", "b"}, {"value", {1, 2}}});
    EXPECT_EQ(ok(*service, "has", {{"rid", rid}, {"key", "b"}}), json(true));
    EXPECT_EQ(ok(*service, "keys", {{"rid", rid}}), json::parse(R"(["a", "b"])"));
    EXPECT_EQ(ok(*service, "values", {{"rid", rid}}), json::parse(R"([1, [1, 2]])"));
    EXPECT_EQ(ok(*service, "length", {{"rid", rid}}), json(2));
    EXPECT_EQ(ok(*service, "delete", {{"rid", rid}, {"key", "b"}}), json(true));
    EXPECT_EQ(ok(*service, "delete", {{"rid", rid}, {"key", "b"}}), json(false));
    ok(*service, "clear", {{"rid", rid}});
    EXPECT_EQ(ok(*service, "length", {{"rid", rid}}), json(0));
    ok(*service, "reset", {{"rid", rid}});
    EXPECT_EQ(ok(*service, "keys", {{"rid", rid}}), json::parse(R"(["a"])"));

    ok(*service, "save", {{"rid", rid}});
    write(folder / "sub/state.json", R"({"from": "disk"})");
    ok(*service, "reload", {{"rid", rid}});
    EXPECT_EQ(ok(*service, "keys", {{"rid", rid}}), json::parse(R"(["from"])"));
    // A reload of a file that no longer parses keeps what the store holds.
    write(folder / "sub/state.json", "{");
    EXPECT_FALSE(call(*service, "reload", {{"rid", rid}}).ok);
    EXPECT_EQ(ok(*service, "keys", {{"rid", rid}}), json::parse(R"(["from"])"));
    write(folder / "sub/state.json", R"({"from": "disk"})");
}

TEST_F(StoreServiceTest, BadInputFailsClearlyAndChangesNothing) {
    auto service = make();
    auto rid = load(*service);
    ok(*service, "set", {{"rid", rid}, {"key", "settings"}, {"value", "kept"}});
    ok(*service, "save", {{"rid", rid}});
    const auto before = snapshot(root);

    const std::string long_path(100 * 1024, 'a');
    const std::string nul_path("set\0tings.json", 14);
    struct Case {
        const char* operation;
        Payload args;
    } cases[] = {
        {"load", BytesPayload{1, 2, 3}},
        {"load", json::array({"settings.json"})},
        {"load", json::object()},
        {"load", json{{"path", 7}}},
        {"load", json{{"path", ""}}},
        {"load", json{{"path", nul_path}}},
        {"load", json{{"path", long_path}}},
        {"load", json{{"path", "/etc/passwd"}}},
        {"load", json{{"path", "../../outside.json"}}},
        {"load", json{{"path", "sub/"}}},
        {"load", json{{"path", "x.json"}, {"defaults", "no"}}},
        {"get_store", json{{"path", nul_path}}},
        {"get", json{{"key", "settings"}}},
        {"get", json{{"rid", "1"}, {"key", "settings"}}},
        {"get", json{{"rid", -1}, {"key", "settings"}}},
        {"get", json{{"rid", 1.5}, {"key", "settings"}}},
        {"get", json{{"rid", 999}, {"key", "settings"}}},
        {"get", json{{"rid", rid}}},
        {"get", json{{"rid", rid}, {"key", 3}}},
        {"set", json{{"rid", rid}, {"key", "settings"}}},
        {"set", json{{"rid", rid}, {"value", 1}}},
        {"has", json{{"rid", rid}, {"key", nullptr}}},
        {"delete", json{{"rid", rid}, {"key", json::array()}}},
        {"keys", json::object()},
        {"values", json{{"rid", true}}},
        {"entries", BytesPayload{}},
        {"length", json{{"rid", 999}}},
        {"clear", json{{"rid", "all"}}},
        {"reset", json::object()},
        {"reload", json{{"rid", 999}}},
        {"save", json{{"rid", nullptr}}},
        {"destroy", json{{"rid", rid}}},
    };
    for (Case& c : cases) {
        auto reply = call_service(*service, c.operation, c.args);
        ASSERT_TRUE(reply) << c.operation;
        EXPECT_FALSE(reply->ok) << c.operation << " "
                                << (std::holds_alternative<json>(c.args)
                                        ? std::get<json>(c.args).dump().substr(0, 80)
                                        : "bytes");
        EXPECT_FALSE(reply->text.empty());
        EXPECT_LT(reply->text.size(), 200u) << c.operation; // the text names the fault, not the input
    }
    EXPECT_EQ(ok(*service, "get", {{"rid", rid}, {"key", "settings"}}), json::array({"kept", true}));
    EXPECT_EQ(snapshot(root), before);
}

TEST_F(StoreServiceTest, NewerSavesWinOverOlderOnes) {
    // Queued work runs in the order the test releases it, newest first.
    class HeldExecutor : public Executor {
      public:
        void run_in_background(std::function<void()> work) override { held.push_back(std::move(work)); }
        void run_on_main(std::function<void()> work) override { work(); }
        std::vector<std::function<void()>> held;
    } held;
    StoreService service(held, folder);
    call_service(service, "load", json{{"path", "settings.json"}});
    held.held.back()();
    held.held.clear();
    std::optional<Reply> loaded = call_service(service, "get_store", json{{"path", "settings.json"}});
    ASSERT_TRUE(loaded && loaded->ok);
    ASSERT_EQ(loaded->text, "1");
    for (const char* value : {"first", "second"}) {
        call_service(service, "set", json{{"rid", 1}, {"key", "k"}, {"value", value}});
        call_service(service, "save", json{{"rid", 1}});
    }
    held.held[1]();
    held.held[0]();
    EXPECT_EQ(json::parse(read(folder / "settings.json")), (json{{"k", "second"}}));
}

} // namespace
} // namespace lumacast
