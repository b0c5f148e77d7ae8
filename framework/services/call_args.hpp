#pragma once

#include "framework/calls/argument_reader.hpp"
#include "framework/calls/command.hpp"
#include "framework/values/result.hpp"

#include <nlohmann/json.hpp>

#include <cstdint>
#include <optional>
#include <string>

namespace lumacast {

/// The longest path a service takes from a page, in bytes (the system's own limit).
inline constexpr std::size_t max_path_bytes = 4096;

/// Reads the arguments of a service call. Every failure is a text a page can show: it names
/// the argument and what was wrong with it.
class CallArgs {
  public:
    /// The call's JSON object; fails for raw bytes or any other JSON value.
    static Result<CallArgs> from(const Payload& payload);

    Result<std::string> string(const char* key) const;
    /// A text that names a file: not empty, no NUL, at most `max_path_bytes`.
    Result<std::string> path(const char* key) const;
    Result<std::uint64_t> unsigned_number(const char* key) const;
    Result<nlohmann::ordered_json> value(const char* key) const;

    /// Absent keys (and null) give `fallback`; a value of another type fails.
    Result<bool> optional_bool(const char* key, bool fallback) const;
    Result<std::uint64_t> optional_unsigned(const char* key, std::uint64_t fallback) const;
    Result<std::optional<std::string>> optional_string(const char* key) const;
    Result<std::optional<nlohmann::ordered_json>> optional_object(const char* key) const;

  private:
    explicit CallArgs(const Payload& payload);

    ArgumentReader m_reader;
};

/// Compact JSON text of a value for a reply; text that is not UTF-8 is replaced, never thrown.
std::string reply_text(const nlohmann::json& value);
std::string reply_text(const nlohmann::ordered_json& value);

} // namespace lumacast
