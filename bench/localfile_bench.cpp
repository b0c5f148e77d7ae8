// How fast the local-file server hands out a file, beside the physical reference of reading
// the same cached file with cat and dd: a whole-file read (throughput) and a 1 MiB range at
// a random place (latency), each as a ratio to its reference. Every figure is the median and
// the worst of the runs, each run a fresh process (curl for the server, cat/dd for the disk).
// Then seeks as a media player makes them, in this process: 64 KiB ranges at random places,
// one after another, each timed from the request to its last byte, once over a connection
// kept between requests for as long as the server keeps it, and once over a new connection
// for each, the reference.
//
//   lumacast-localfile-bench [--size-mib N] [--runs N] [--seeks N] [--folder DIR]

#include "framework/localfile/local_file_server.hpp"
#include "tests/support/percent_encode.hpp"
#include "tests/unit/localfile/http_client.hpp"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <memory>
#include <random>
#include <spawn.h>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

extern char** environ;

namespace {

// Runs a program with its output thrown away; answers the wall time in milliseconds.
double timed_run(const std::vector<std::string>& argv) {
    std::vector<char*> args;
    for (const auto& arg : argv)
        args.push_back(const_cast<char*>(arg.c_str()));
    args.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    auto start = std::chrono::steady_clock::now();
    pid_t pid = 0;
    if (posix_spawnp(&pid, args[0], &actions, nullptr, args.data(), environ) != 0) {
        std::fprintf(stderr, "cannot run %s\n", args[0]);
        std::exit(1);
    }
    int status = 0;
    waitpid(pid, &status, 0);
    auto elapsed =
        std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
    posix_spawn_file_actions_destroy(&actions);
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
        std::fprintf(stderr, "%s failed\n", args[0]);
        std::exit(1);
    }
    return elapsed;
}

struct Figures {
    double median;
    double worst;
};

Figures figures(std::vector<double> samples) {
    std::sort(samples.begin(), samples.end());
    return {samples[samples.size() / 2], samples.back()};
}

// Microseconds of each of `count` range requests for 64 KiB at random places.
std::vector<double> seeks(const lumacast::testing::ServerAddress& address, const std::string& path,
                          std::uint64_t size, int count, bool keep_connection) {
    std::mt19937_64 random(11);
    std::vector<double> samples;
    std::unique_ptr<lumacast::testing::HttpConnection> connection;
    for (int i = 0; i < count; ++i) {
        auto first = random() % (size - 65536);
        auto request = "GET /" + address.token + "/" + lumacast::testing_support::encode_component(path) +
                       " HTTP/1.1\r\nHost: " + address.authority() +
                       "\r\nRange: bytes=" + std::to_string(first) + "-" + std::to_string(first + 65535) +
                       "\r\n\r\n";
        auto start = std::chrono::steady_clock::now();
        if (!connection || !keep_connection)
            connection = std::make_unique<lumacast::testing::HttpConnection>(address.port);
        auto answer = connection->send(request) ? connection->read_head() : std::nullopt;
        if (answer)
            connection->read_body(*answer, [](std::string_view) {});
        if (!answer || !answer->complete || answer->status != 206) {
            std::fprintf(stderr, "a range request failed\n");
            std::exit(1);
        }
        samples.push_back(
            std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - start).count());
        if (answer->headers["connection"] == "close")
            connection.reset();
    }
    return samples;
}

} // namespace

int main(int argc, char** argv) {
    std::uint64_t size_mib = 1024;
    int runs = 10;
    int seek_count = 2000;
    std::filesystem::path folder = std::filesystem::temp_directory_path();
    for (int i = 1; i + 1 < argc; i += 2) {
        std::string option = argv[i];
        if (option == "--size-mib")
            size_mib = std::stoull(argv[i + 1]);
        else if (option == "--runs")
            runs = std::max(1, std::atoi(argv[i + 1]));
        else if (option == "--seeks")
            seek_count = std::max(1, std::atoi(argv[i + 1]));
        else if (option == "--folder")
            folder = argv[i + 1];
    }

    auto file = (folder / "lumacast-localfile-bench.bin").string();
    {
        // Random bytes, so nothing along the way can shortcut zeros.
        std::FILE* out = std::fopen(file.c_str(), "wb");
        std::mt19937_64 random(42);
        std::vector<std::uint64_t> block(1 << 17);
        for (std::uint64_t written = 0; written < size_mib; ++written) {
            for (auto& word : block)
                word = random();
            std::fwrite(block.data(), sizeof(std::uint64_t), block.size(), out);
        }
        std::fclose(out);
    }

    auto server = lumacast::LocalFileServer::start({"**"});
    if (!server) {
        std::fprintf(stderr, "%s\n", server.error().message.c_str());
        return 1;
    }
    auto url = (*server)->url_prefix() + lumacast::testing_support::encode_component(file);

    // Warm the page cache so both sides read from memory.
    timed_run({"cat", file});

    std::vector<double> cat_ms, server_whole_ms, dd_ms, server_range_ms;
    std::mt19937_64 random(7);
    for (int run = 0; run < runs; ++run) {
        cat_ms.push_back(timed_run({"cat", file}));
        server_whole_ms.push_back(timed_run({"curl", "-sf", "-o", "/dev/null", url}));
        auto mib = random() % size_mib;
        auto first = mib << 20;
        dd_ms.push_back(timed_run(
            {"dd", "if=" + file, "of=/dev/null", "bs=1M", "count=1", "skip=" + std::to_string(mib)}));
        server_range_ms.push_back(
            timed_run({"curl", "-sf", "-o", "/dev/null", "-r",
                       std::to_string(first) + "-" + std::to_string(first + (1 << 20) - 1), url}));
    }
    auto address = lumacast::testing::ServerAddress::from_prefix((*server)->url_prefix());
    std::vector<double> kept_us, fresh_us;
    // Alternating halves, so that a change in the machine's load falls on both.
    for (int half = 0; half < 2; ++half) {
        auto kept = seeks(address, file, size_mib << 20, seek_count / 2, true);
        auto fresh = seeks(address, file, size_mib << 20, seek_count / 2, false);
        kept_us.insert(kept_us.end(), kept.begin(), kept.end());
        fresh_us.insert(fresh_us.end(), fresh.begin(), fresh.end());
    }
    std::filesystem::remove(file);

    auto cat = figures(cat_ms), whole = figures(server_whole_ms);
    auto dd = figures(dd_ms), range = figures(server_range_ms);
    auto mib_per_s = [&](double ms) { return double(size_mib) / (ms / 1000); };
    std::printf("whole file, %llu MiB, %d runs (median / worst):\n",
                static_cast<unsigned long long>(size_mib), runs);
    std::printf("  cat     %8.0f / %8.0f MiB/s\n", mib_per_s(cat.median), mib_per_s(cat.worst));
    std::printf("  server  %8.0f / %8.0f MiB/s\n", mib_per_s(whole.median), mib_per_s(whole.worst));
    std::printf("  server throughput / cat: %.2f\n", cat.median / whole.median);
    std::printf("1 MiB range at a random place (median / worst):\n");
    std::printf("  dd      %8.2f / %8.2f ms\n", dd.median, dd.worst);
    std::printf("  server  %8.2f / %8.2f ms\n", range.median, range.worst);
    std::printf("  server latency / dd: %.2f\n", range.median / dd.median);
    auto kept = figures(kept_us), fresh = figures(fresh_us);
    std::printf("%d seeks, 64 KiB at a random place, one after another (median / worst):\n", seek_count);
    std::printf("  connection kept while the server keeps it  %8.0f / %8.0f us\n", kept.median, kept.worst);
    std::printf("  new connection for each                    %8.0f / %8.0f us\n", fresh.median, fresh.worst);
    std::printf("  kept / new: %.2f\n", kept.median / fresh.median);
    return 0;
}
