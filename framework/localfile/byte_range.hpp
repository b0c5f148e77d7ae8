#pragma once

#include <cstdint>
#include <optional>
#include <string_view>
#include <variant>

namespace lumacast {

/// One satisfiable part of a file: bytes `first` to `last`, both included.
struct ByteRange {
    std::uint64_t first = 0;
    std::uint64_t last = 0;

    std::uint64_t length() const { return last - first + 1; }
    bool operator==(const ByteRange&) const = default;
};

/// A range header that asks for nothing the file holds (answered with 416).
struct UnsatisfiableRange {
    bool operator==(const UnsatisfiableRange&) const = default;
};

/// No usable range: the header is absent, malformed, of another unit or asks for several
/// parts; the whole file is answered.
struct WholeFile {
    bool operator==(const WholeFile&) const = default;
};

using RangeRequest = std::variant<WholeFile, ByteRange, UnsatisfiableRange>;

/// Reads a "Range" header value against a file of `size` bytes: "bytes=FIRST-LAST",
/// "bytes=FIRST-" or "bytes=-SUFFIX". A last position past the end is cut to the end.
RangeRequest parse_range(std::optional<std::string_view> header, std::uint64_t size);

} // namespace lumacast
