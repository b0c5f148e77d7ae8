#pragma once

#include "framework/values/result.hpp"

#include <cstdint>
#include <string>
#include <string_view>

namespace lumacast {

/// A semantic version: major.minor.patch, an optional pre-release part after "-" and an
/// optional build part after "+".
struct SemVer {
    std::uint64_t major = 0;
    std::uint64_t minor = 0;
    std::uint64_t patch = 0;
    std::string pre_release;
    std::string build;

    /// Parses "1.2.3", "1.2.3-rc.1", "1.2.3+build.5" or "1.2.3-rc.1+build.5". Numbers have
    /// no leading zeros and fit in 64 bits; the parts are dot-separated non-empty
    /// identifiers of letters, digits and "-".
    static Result<SemVer> parse(std::string_view text);
    /// The text form; `parse(v.to_string())` gives `v` back.
    std::string to_string() const;

    bool operator==(const SemVer&) const = default;
};

} // namespace lumacast
