#pragma once

#include "framework/values/result.hpp"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace lumacast {

/// A web address held parsed: scheme, host, optional port, path (at least "/"), and the
/// optional query and fragment without their "?" and "#".
struct Url {
    std::string scheme; // lower-case
    std::string host;
    std::optional<std::uint16_t> port;
    std::string path = "/";
    std::optional<std::string> query;
    std::optional<std::string> fragment;

    /// Parses an absolute hierarchical address such as "http://localhost:1420/" (with GLib's
    /// reader). An address with no scheme, no host, user information, a bad port, a broken
    /// escape or a space anywhere is an error.
    static Result<Url> parse(std::string_view text);
    std::string to_string() const;

    bool operator==(const Url&) const = default;
};

} // namespace lumacast
