/*
 * Starts a real LocalFileServer on loopback for each test and drives it over raw HTTP/1.1 sockets:
 * whole and ranged GETs, HEAD, refusals, stalled and dropped clients, and a sparse 2 GiB file. The
 * server runs in this same process, so its descriptors and resident memory are read from
 * /proc/self. Open descriptors are matched against inode names from /proc/net/tcp. That is how the
 * tests see whether the server has closed its side of each connection. Because the server acts on
 * its own thread, every check of its state goes through a bounded wait.
 */
#include "framework/localfile/local_file_server.hpp"

#include "tests/unit/localfile/http_client.hpp"
#include "tests/unit/localfile/temp_tree.hpp"

#include <gtest/gtest.h>

#include <dirent.h>
#include <fcntl.h>
#include <fstream>
#include <functional>
#include <regex>
#include <set>
#include <sstream>
#include <thread>

namespace lumacast {
namespace {

using testing::HttpAnswer;
using testing::HttpConnection;
using testing::ServerAddress;
using testing::TempTree;

// Reads the process's resident set size in KiB from the "VmRSS:" line; stoull skips the leading
// spaces and stops at the " kB" unit. Gives 0 when no such line is found.
std::uint64_t resident_kib() {
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line))
        if (line.starts_with("VmRSS:"))
            return std::stoull(line.substr(6));
    return 0;
}

// How many descriptors of this process are open on a target that `wanted` accepts.
int open_descriptors(const std::function<bool(std::string_view)>& wanted) {
    int count = 0;
    if (DIR* fds = ::opendir("/proc/self/fd")) {
        while (dirent* entry = ::readdir(fds)) {
            char target[4096];
            auto link = std::string("/proc/self/fd/") + entry->d_name;
            // readlink does not NUL-terminate, so the target is taken with its returned length;
            // "." and ".." are not links, so they fail here and are never counted.
            auto n = ::readlink(link.c_str(), target, sizeof target - 1);
            if (n > 0 && wanted(std::string_view(target, std::size_t(n))))
                ++count;
        }
        ::closedir(fds);
    }
    return count;
}

int open_descriptors_on(const std::string& path) {
    return open_descriptors([&](std::string_view target) { return target == path; });
}

// How many descriptors of this process hold connections accepted on `port`: the server's
// side of them, whatever state the kernel has them in (CLOSE_WAIT included).
int server_connections(std::uint16_t port) {
    // Holds "socket:[inode]" names, the form readlink gives for socket descriptors; std::less<>
    // lets string_view targets be looked up without building strings.
    std::set<std::string, std::less<>> sockets;
    std::ifstream table("/proc/net/tcp");
    std::string line;
    // Skips the table's header line.
    std::getline(table, line);
    while (std::getline(table, line)) {
        std::istringstream fields(line);
        std::string slot, local, remote, state, queues, timer, retransmits, uid, timeout, inode;
        fields >> slot >> local >> remote >> state >> queues >> timer >> retransmits >> uid >> timeout >>
            inode;
        // State 0A is LISTEN; the listening socket itself is left out so only accepted connections
        // count.
        const bool listening = state == "0A";
        // The local address is "IPHEX:PORTHEX", so the port after the colon is parsed in base 16.
        // A local port equal to the server's marks the server's side, since the client's side has
        // some other local port and the server's port only as its remote.
        if (!listening && std::stoul(local.substr(local.find(':') + 1), nullptr, 16) == port)
            sockets.insert("socket:[" + inode + "]");
    }
    return open_descriptors([&](std::string_view target) { return sockets.contains(target); });
}

// Waits, boundedly, for the server's thread to act on what the client did.
bool eventually(const std::function<bool()>& condition) {
    // Up to 1000 polls 10 ms apart, about ten seconds, then one last check after the final sleep.
    for (int i = 0; i < 1000; ++i) {
        if (condition())
            return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return condition();
}

class LocalFileServerTest : public ::testing::Test {
  protected:
    void SetUp() override {
        // The pattern list {"**"}, which PathScope compiles to admit any path, so every refusal
        // seen below comes from the server's other checks.
        auto started = LocalFileServer::start({"**"});
        ASSERT_TRUE(started) << started.error().message;
        server = std::move(*started);
        address = ServerAddress::from_prefix(server->url_prefix());
    }

    std::string request(const std::string& method, const std::string& file,
                        const std::string& extra = "") const {
        return method + " /" + address.token + "/" + testing::encode_component(file) +
               " HTTP/1.1\r\nHost: " + address.authority() + "\r\n" + extra + "\r\n";
    }

    TempTree tree;
    std::unique_ptr<LocalFileServer> server;
    ServerAddress address;
};

TEST_F(LocalFileServerTest, PrefixNamesLoopbackAndA128BitToken) {
    // 32 lowercase hex digits make the 128-bit token.
    EXPECT_TRUE(
        std::regex_match(server->url_prefix(), std::regex(R"(http://127\.0\.0\.1:[0-9]+/[0-9a-f]{32}/)")));
    // A second server started in the same process must draw a token of its own.
    auto other = LocalFileServer::start({"**"});
    ASSERT_TRUE(other);
    EXPECT_NE(ServerAddress::from_prefix((*other)->url_prefix()).token, address.token);
}

TEST_F(LocalFileServerTest, ServesFilesAndRefusesStrangers) {
    // A space, "#", "%" and a non-ASCII letter in the name test that the encoded path comes back
    // to the exact file.
    auto file = tree.write("a #b 100% é.mp4", "0123456789");

    auto whole = testing::http_request(address.port, request("GET", file));
    ASSERT_TRUE(whole);
    EXPECT_EQ(whole->status, 200);
    EXPECT_EQ(whole->body, "0123456789");
    EXPECT_EQ(whole->headers["content-type"], "video/mp4");
    EXPECT_EQ(whole->headers["accept-ranges"], "bytes");
    EXPECT_EQ(whole->headers["content-length"], "10");

    // Ranges are inclusive: bytes 3 to 5 of "0123456789" are the three bytes "345".
    auto part = testing::http_request(address.port, request("GET", file, "Range: bytes=3-5\r\n"));
    ASSERT_TRUE(part);
    EXPECT_EQ(part->status, 206);
    EXPECT_EQ(part->body, "345");
    EXPECT_EQ(part->headers["content-range"], "bytes 3-5/10");

    // HEAD gets the same length header as the GET, 10, without the body.
    auto head = testing::http_request(address.port, request("HEAD", file), true);
    ASSERT_TRUE(head);
    EXPECT_EQ(head->status, 200);
    EXPECT_EQ(head->headers["content-length"], "10");

    // Missing file, a folder, a path with a ".." component, a method other than GET or HEAD, a
    // wrong token, and a Host other than the exact authority, even with the right port. Each must
    // give its status with an empty body.
    const std::pair<std::string, int> refusals[] = {
        {request("GET", file + "-missing"), 404},
        {request("GET", tree.root().string()), 404},
        {request("GET", tree.root().string() + "/../" + file), 403},
        {request("POST", file, "Content-Length: 0\r\n"), 405},
        {"GET /" + std::string(32, '0') + "/" + testing::encode_component(file) +
             " HTTP/1.1\r\nHost: " + address.authority() + "\r\n\r\n",
         403},
        {"GET /" + address.token + "/" + testing::encode_component(file) +
             " HTTP/1.1\r\nHost: localhost\r\n\r\n",
         403},
        {"GET /" + address.token + "/" + testing::encode_component(file) +
             " HTTP/1.1\r\nHost: evil.example:" + std::to_string(address.port) + "\r\n\r\n",
         403},
    };
    for (const auto& [text, status] : refusals) {
        SCOPED_TRACE(text);
        auto answer = testing::http_request(address.port, text);
        ASSERT_TRUE(answer);
        EXPECT_EQ(answer->status, status);
        EXPECT_EQ(answer->body, "");
    }
}

TEST_F(LocalFileServerTest, ListensOnlyOn127001) {
    int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in other{};
    other.sin_family = AF_INET;
    other.sin_port = htons(address.port);
    ::inet_pton(AF_INET, "127.0.0.2", &other.sin_addr);
    EXPECT_NE(::connect(fd, reinterpret_cast<sockaddr*>(&other), sizeof other), 0);
    ::close(fd);
}

// Clients that end their connections, after an answer or before their request is whole, as
// the web engine does with its idle ones and as any local process may: the server must close
// its side every time, or each one leaves a descriptor behind for good.
TEST_F(LocalFileServerTest, ConnectionsTheClientClosesAreClosedByTheServer) {
    // 100000 bytes, more than one small read, so the whole answer spans several writes.
    auto file = tree.write("slide.jpg", std::string(100'000, 'j'));
    const std::string stranger = "GET /" + std::string(32, '0') + "/" + testing::encode_component(file) +
                                 " HTTP/1.1\r\nHost: " + address.authority() + "\r\n\r\n";
    const struct {
        const char* what;
        std::string request;
        int status; // 0: the client hangs up before the request is whole
    } clients[] = {
        {"a whole answer, kept alive by HTTP/1.1 default", request("GET", file), 200},
        {"a byte range", request("GET", file, "Range: bytes=1000-1999\r\n"), 206},
        {"HEAD", request("HEAD", file), 200},
        {"a request without the token", stranger, 403},
        {"two requests sent at once", request("GET", file) + request("GET", file), 200},
        {"half-sent headers", request("GET", file).substr(0, 40), 0},
        {"nothing sent", "", 0},
    };
    // The count must start at zero so that each later check sees only what that kind of client
    // left.
    ASSERT_EQ(server_connections(address.port), 0);
    for (const auto& client : clients) {
        SCOPED_TRACE(client.what);
        // Twenty connections of each kind, each closed when it leaves scope at the end of its
        // pass, so a leak would show as open descriptors piling up.
        for (int i = 0; i < 20; ++i) {
            HttpConnection connection(address.port);
            ASSERT_TRUE(connection.send(client.request));
            // Clients that hang up early only send and close without reading anything.
            if (client.status == 0)
                continue;
            auto answer = connection.read_head();
            ASSERT_TRUE(answer);
            EXPECT_EQ(answer->status, client.status);
            // A HEAD answer has no body to read; every other answer is read to its promised end.
            if (!client.request.starts_with("HEAD")) {
                connection.read_body(*answer);
                EXPECT_TRUE(answer->complete);
            }
        }
        // After each kind, every server-side descriptor for this port must be gone within the
        // bounded wait.
        EXPECT_TRUE(eventually([&] { return server_connections(address.port) == 0; }))
            << server_connections(address.port) << " connections left open";
    }
    // A thousand strangers in a row leave the server as they found it, still serving.
    for (int i = 0; i < 1000; ++i)
        ASSERT_TRUE(testing::http_request(address.port, stranger));
    EXPECT_TRUE(eventually([&] { return server_connections(address.port) == 0; }));
    // A range read after the flood shows the server is still serving.
    auto after = testing::http_request(address.port, request("GET", file, "Range: bytes=0-3\r\n"));
    ASSERT_TRUE(after);
    EXPECT_EQ(after->body, "jjjj");
}

class RequestTimeLimitTest : public LocalFileServerTest {
  protected:
    void SetUp() override {
        // Same as the base setup but with a 200 ms limit for a request to arrive whole.
        auto started = LocalFileServer::start({"**"}, limit);
        ASSERT_TRUE(started) << started.error().message;
        server = std::move(*started);
        address = ServerAddress::from_prefix(server->url_prefix());
    }

    static constexpr std::chrono::milliseconds limit{200};
};

TEST_F(RequestTimeLimitTest, ARequestNotWholeInTimeLosesItsConnectionAndAnAnswerDoesNot) {
    // Three chunks' worth, so the answer takes several sends after its head.
    auto file = tree.write("clip.mp4", std::string(3 * LocalFileServer::chunk_size, 'v'));
    const std::string whole = request("GET", file);
    // Nothing at all, the first bytes of the request line, and the whole head less its closing
    // blank line: none of them ever ends a request.
    const std::string partials[] = {"", "GET /" + address.token, whole.substr(0, whole.size() - 2)};
    std::vector<std::unique_ptr<HttpConnection>> stalled;
    for (const auto& partial : partials) {
        for (int i = 0; i < 20; ++i) {
            // Sixty stalled connections in all, twenty for each partial, kept open by the client.
            stalled.push_back(std::make_unique<HttpConnection>(address.port));
            ASSERT_TRUE(stalled.back()->send(partial));
        }
    }
    // A client that takes its time over an answer is served to the end all the same.
    HttpConnection slow_reader(address.port);
    ASSERT_TRUE(slow_reader.send(whole));
    auto answer = slow_reader.read_head();
    ASSERT_TRUE(answer);

    // At most one server-side connection may remain: the slow reader's, which is past its request
    // and must not be cut.
    EXPECT_TRUE(eventually([&] { return server_connections(address.port) <= 1; }))
        << server_connections(address.port) - 1 << " stalled connections left open";
    for (auto& connection : stalled)
        EXPECT_TRUE(connection->ended_by_server());
    // Waiting twice the limit before reading the body shows the limit covers only the request, not
    // the time spent answering it.
    std::this_thread::sleep_for(2 * limit);
    slow_reader.read_body(*answer);
    EXPECT_TRUE(answer->complete);
    EXPECT_EQ(answer->body, std::string(3 * LocalFileServer::chunk_size, 'v'));
}

class LargeFileTest : public LocalFileServerTest {
  protected:
    // 2ull << 30 is 2147483648 bytes, 2 GiB, one past the largest 32-bit signed offset.
    static constexpr std::uint64_t size = 2ull << 30;
    // 1000 bytes before the end, so the suffix range "-1000" starts exactly at the marker.
    static constexpr std::uint64_t marker_at = size - 1000;
    static constexpr std::string_view marker = "the end of a long video";

    void SetUp() override {
        LocalFileServerTest::SetUp();
        // A sparse file: 2 GiB long, a few bytes on disk.
        path = (tree.root() / "long.webm").string();
        // The sparse file is written after the server has started.
        int fd = ::open(path.c_str(), O_CREAT | O_WRONLY | O_CLOEXEC, 0644);
        ASSERT_GE(fd, 0);
        // ftruncate sets the length without writing data; everything but the marker reads back as
        // zero bytes.
        ASSERT_EQ(::ftruncate(fd, off_t(size)), 0);
        ASSERT_EQ(::pwrite(fd, marker.data(), marker.size(), off_t(marker_at)), ssize_t(marker.size()));
        ::close(fd);
    }

    std::string path;
};

TEST_F(LargeFileTest, AnswersARangeNearTheEndOfA2GiBFile) {
    // Two bytes before the marker to its last byte: 2 + 23 = 25 bytes, the first two from the
    // file's hole.
    auto range = "Range: bytes=" + std::to_string(marker_at - 2) + "-" +
                 std::to_string(marker_at + marker.size() - 1) + "\r\n";
    auto answer = testing::http_request(address.port, request("GET", path, range));
    ASSERT_TRUE(answer);
    EXPECT_EQ(answer->status, 206);
    // The two leading bytes are zeros from the unwritten part of the sparse file.
    EXPECT_EQ(answer->body, std::string(2, '\0') + std::string(marker));
    EXPECT_EQ(answer->headers["content-range"], "bytes " + std::to_string(marker_at - 2) + "-" +
                                                    std::to_string(marker_at + marker.size() - 1) + "/" +
                                                    std::to_string(size));

    // A suffix range: the last 1000 bytes, from size - 1000 to size - 1.
    auto suffix = testing::http_request(address.port, request("GET", path, "Range: bytes=-1000\r\n"));
    ASSERT_TRUE(suffix);
    EXPECT_EQ(suffix->status, 206);
    EXPECT_TRUE(suffix->body.starts_with(marker));
    EXPECT_EQ(suffix->headers["content-range"], "bytes " + std::to_string(marker_at) + "-" +
                                                    std::to_string(size - 1) + "/" + std::to_string(size));
}

TEST_F(LargeFileTest, MemoryStaysFlatWhileTheWholeFileStreams) {
    HttpConnection connection(address.port);
    ASSERT_TRUE(connection.send(request("GET", path)));
    auto answer = connection.read_head();
    ASSERT_TRUE(answer);
    ASSERT_EQ(answer->status, 200);
    ASSERT_EQ(answer->headers["content-length"], std::to_string(size));

    // The server runs in this process, so its buffers count in this reading.
    const auto before = resident_kib();
    auto highest = before;
    std::uint64_t received = 0;
    std::string tail;
    // received >> 26 counts whole 64 MiB blocks; a change across a piece means a boundary was
    // passed. Only pieces that overlap the marker's bytes are kept, so `tail` stays small.
    connection.read_body(*answer, [&](std::string_view piece) {
        // Sampling every 64 MiB or so sees the server's memory while the stream runs.
        if ((received >> 26) != ((received + piece.size()) >> 26))
            highest = std::max(highest, resident_kib());
        if (received + piece.size() > marker_at && received < marker_at + marker.size())
            tail.append(piece);
        received += piece.size();
    });
    highest = std::max(highest, resident_kib());

    EXPECT_TRUE(answer->complete);
    EXPECT_EQ(received, size);
    EXPECT_NE(tail.find(marker), std::string::npos);
    // 64 * 1024 KiB is 64 MiB, a small fraction of the 2 GiB that passed through.
    EXPECT_LT(highest - before, 64u * 1024) << "resident memory grew by " << (highest - before) << " KiB";
}

TEST_F(LargeFileTest, AFileThatShrinksWhileStreamingEndsTheConnectionShort) {
    HttpConnection connection(address.port);
    ASSERT_TRUE(connection.send(request("GET", path)));
    auto answer = connection.read_head();
    ASSERT_TRUE(answer);
    ASSERT_EQ(answer->status, 200);
    // Cut to 1 MiB after the head has promised 2 GiB.
    ASSERT_EQ(::truncate(path.c_str(), 1 << 20), 0);
    connection.read_body(*answer, [](std::string_view) {});
    // The promised length cannot be kept: the client must see a cut answer, not a whole one.
    EXPECT_FALSE(answer->complete);
    // Fewer bytes than promised arrived before the connection ended.
    EXPECT_LT(answer->body_length, size);
}

TEST_F(LargeFileTest, AClientThatGoesAwayStopsTheRead) {
    {
        HttpConnection connection(address.port);
        ASSERT_TRUE(connection.send(request("GET", path)));
        auto answer = connection.read_head();
        ASSERT_TRUE(answer);
        EXPECT_EQ(answer->status, 200);
        // Mid-stream, the server holds exactly one descriptor on the file.
        EXPECT_EQ(open_descriptors_on(path), 1);
    }
    // The server learns of the closed connection on its own thread; wait for it, boundedly.
    for (int i = 0; i < 500 && open_descriptors_on(path) > 0; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    // Up to 500 polls of 10 ms: the file must be closed once the client has gone.
    EXPECT_EQ(open_descriptors_on(path), 0);

    // The server still answers on the same file afterwards.
    auto after = testing::http_request(address.port, request("GET", path, "Range: bytes=0-3\r\n"));
    ASSERT_TRUE(after);
    EXPECT_EQ(after->status, 206);
}

} // namespace
} // namespace lumacast
