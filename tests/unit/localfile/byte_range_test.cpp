/*
 * Drives the Range header parser through a table of headers and file sizes and compares each
 * result with one of three outcomes: the whole file, a closed byte range, or an unsatisfiable
 * request. Malformed or unsupported headers fall back to the whole file instead of failing.
 * Well-formed ranges that cannot fit the file are reported as unsatisfiable. A separate check pins
 * down that a range's length counts both ends.
 */
#include "framework/localfile/byte_range.hpp"

#include <gtest/gtest.h>

#include <limits>
#include <string>

namespace lumacast {
namespace {

// One table row: the header, or nullopt when the request has none; the file size; and the outcome
// expected for that pair.
struct RangeCase {
    const char* name;
    std::optional<std::string_view> header;
    std::uint64_t size;
    RangeRequest expected;
};

// Worked example: "bytes=-10" on a 100-byte file means the last ten bytes, 90 to 99. An end past
// the file is clamped to 99. "bytes=9-3" is treated as malformed and gives the whole file, but a
// first byte too large for 64 bits counts as unsatisfiable.
const RangeCase range_cases[] = {
    {"absent", std::nullopt, 100, WholeFile{}},
    {"first-last", "bytes=0-9", 100, ByteRange{0, 9}},
    {"one byte", "bytes=5-5", 100, ByteRange{5, 5}},
    {"last byte", "bytes=99-99", 100, ByteRange{99, 99}},
    {"open-ended", "bytes=40-", 100, ByteRange{40, 99}},
    {"suffix", "bytes=-10", 100, ByteRange{90, 99}},
    {"suffix longer than the file", "bytes=-500", 100, ByteRange{0, 99}},
    {"last past the end is cut", "bytes=50-1000", 100, ByteRange{50, 99}},
    {"unit in capitals", "BYTES=1-2", 100, ByteRange{1, 2}},
    {"spaces around the range", "bytes= 1-2 ", 100, ByteRange{1, 2}},
    {"past 4 GiB", "bytes=5000000000-5000000009", 6000000000, ByteRange{5000000000, 5000000009}},
    {"first at the end", "bytes=100-", 100, UnsatisfiableRange{}},
    {"first past the end", "bytes=200-300", 100, UnsatisfiableRange{}},
    {"first beyond 64 bits", "bytes=99999999999999999999999-", 100, UnsatisfiableRange{}},
    {"empty suffix", "bytes=-0", 100, UnsatisfiableRange{}},
    {"any range of an empty file", "bytes=0-", 0, UnsatisfiableRange{}},
    {"suffix of an empty file", "bytes=-5", 0, UnsatisfiableRange{}},
    {"last before first", "bytes=9-3", 100, WholeFile{}},
    {"no dash", "bytes=5", 100, WholeFile{}},
    {"only a dash", "bytes=-", 100, WholeFile{}},
    {"letters", "bytes=a-b", 100, WholeFile{}},
    {"negative first", "bytes=--5", 100, WholeFile{}},
    {"no equals sign", "bytes 0-5", 100, WholeFile{}},
    {"other unit", "items=0-5", 100, WholeFile{}},
    {"several parts", "bytes=0-1,5-6", 100, WholeFile{}},
    {"empty", "", 100, WholeFile{}},
};

TEST(ByteRange, ParsesTheCasesOfTheTable) {
    for (const auto& test : range_cases) {
        SCOPED_TRACE(test.name);
        EXPECT_EQ(parse_range(test.header, test.size), test.expected);
    }
}

TEST(ByteRange, LengthCountsBothEnds) {
    EXPECT_EQ((ByteRange{0, 0}.length()), 1u);
    // Both ends are inclusive: bytes 10 through 19 are 19 - 10 + 1 = 10 bytes.
    EXPECT_EQ((ByteRange{10, 19}.length()), 10u);
}

} // namespace
} // namespace lumacast
