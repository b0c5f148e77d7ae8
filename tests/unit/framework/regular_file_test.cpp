/*
 * Checks open_regular_file and read_content, which reads an opened file up to a byte limit or
 * fails with a reason. The tests expect the length recorded at open to bound the read. A recorded
 * length over the limit must fail before any byte is read. Files that report no length, as in
 * /proc, must be read until their end or the limit. Sparse files give large lengths without using
 * disk room.
 */
#include "framework/values/regular_file.hpp"
#include "tests/support/file_contents.hpp"
#include "tests/support/temp_folder.hpp"

#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <optional>

namespace lumacast {
namespace {

namespace fs = std::filesystem;

// One MiB in bytes, used both as a file size and as the read limit.
constexpr std::uint64_t mib = 1024 * 1024;

// A file of `size` bytes that takes no room on the disk.
void make_sparse(const fs::path& path, std::uint64_t size) {
    // The file is created empty and then extended; the extended part reads as zero bytes.
    testing_support::write_file(path, "");
    fs::resize_file(path, size);
}

// On failure this records a test failure and returns a default OpenedFile, so the loop goes on to
// the next case.
OpenedFile open_or_fail(const std::string& path) {
    auto opened = open_regular_file(path);
    if (auto* error = std::get_if<OpenError>(&opened)) {
        ADD_FAILURE() << path << ": " << error->reason();
        return {};
    }
    return std::move(std::get<OpenedFile>(opened));
}

TEST(RegularFile, ReadsWhatTheFileHoldsUpToItsLimit) {
    testing_support::TempFolder temp{"lumacast-regular-file"};
    const fs::path exact = temp.root() / "exact";
    // Exactly the limit, so a file of the limit's size must be read whole.
    testing_support::write_file(exact, std::string(mib, 'x'));
    const fs::path over = temp.root() / "over";
    // One byte over the limit.
    make_sparse(over, mib + 1);
    const fs::path empty = temp.root() / "empty";
    testing_support::write_file(empty, "");

    struct Case {
        std::string path;
        std::optional<std::string> failure; // the reason when the read fails
        std::size_t length;
    } cases[] = {
        {exact.string(), std::nullopt, mib},
        {empty.string(), std::nullopt, 0},
        {over.string(), "it is larger than 1 MiB", 0},
        // Files of /proc report no length: a short one is read whole, an endless one fails at
        // the limit, and one whose reads fail says so.
        {"/proc/self/status", std::nullopt, 0},
        {"/proc/self/pagemap", "it is larger than 1 MiB", 0},
        {"/proc/self/mem", "Input/output error", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        OpenedFile file = open_or_fail(c.path);
        auto content = read_content(file, mib);
        if (c.failure) {
            ASSERT_FALSE(content);
            EXPECT_EQ(content.error().message, *c.failure);
        } else if (c.path == "/proc/self/status") {
            ASSERT_TRUE(content) << content.error().message;
            EXPECT_TRUE(content->starts_with("Name:")) << *content;
        } else {
            ASSERT_TRUE(content) << content.error().message;
            EXPECT_EQ(content->size(), c.length);
        }
    }
}

TEST(RegularFile, ReadsNoMoreThanTheLengthTheFileHadWhenItWasOpened) {
    testing_support::TempFolder temp{"lumacast-regular-file"};
    const fs::path path = temp.root() / "growing.log";
    testing_support::write_file(path, "first line\n");
    OpenedFile file = open_or_fail(path.string());
    // "first line\n" is 11 bytes, and that length is recorded at open.
    EXPECT_EQ(file.size, 11u);
    // Appends 26 more bytes after opening; the read must still stop at 11.
    std::ofstream(path, std::ios::app) << "written while it was read\n";

    auto content = read_content(file, mib);
    ASSERT_TRUE(content) << content.error().message;
    EXPECT_EQ(*content, "first line\n");
}

TEST(RegularFile, ALengthPastTheLimitFailsBeforeAnythingIsRead) {
    testing_support::TempFolder temp{"lumacast-regular-file"};
    const fs::path path = temp.root() / "sparse";
    // A 64 GiB sparse file read with a 256 MiB limit.
    make_sparse(path, 64 * 1024 * mib);
    OpenedFile file = open_or_fail(path.string());

    auto content = read_content(file, 256 * mib);
    ASSERT_FALSE(content);
    EXPECT_EQ(content.error().message, "it is larger than 256 MiB");
    // A file offset still at 0 shows that nothing was read before the failure.
    EXPECT_EQ(::lseek(file.fd.get(), 0, SEEK_CUR), 0);
}

} // namespace
} // namespace lumacast
