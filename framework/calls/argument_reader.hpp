#pragma once

#include "framework/calls/command.hpp"
#include "framework/values/result.hpp"

#include <nlohmann/json.hpp>

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace lumacast {

/// What is wrong with one argument of a page call.
struct ArgumentFault {
    enum class Kind {
        /// The call carried raw bytes, which hold no keys.
        Bytes,
        /// There is no member under the key; arguments that are JSON but not an object hold
        /// no members at all.
        Missing,
        /// The member is not what the reader asked for.
        WrongType,
    };
    Kind kind;
    std::string_view key;
    /// What the reader asked for, in the caller's words ("a string").
    std::string_view expected;
    /// The member that was found, for `WrongType`.
    const nlohmann::ordered_json* found = nullptr;
};

/// Reads the arguments of one page call, member by member, by exact and case-sensitive key.
/// The reader decides what is wrong with an argument; the caller's `Wording` turns that into
/// the error text its pages know, so the host's commands, the services and the event bus
/// each keep their own texts.
class ArgumentReader {
  public:
    using Wording = std::function<std::string(const ArgumentFault&)>;

    /// `args` must outlive the reader.
    ArgumentReader(const Payload& args, Wording wording);

    /// Whether the arguments are one JSON object.
    bool is_object() const;

    /// The member under `key`, or nullptr when there is none; fails only for raw bytes.
    Result<const nlohmann::ordered_json*> member(std::string_view key) const;

    /// A string; absent, null or any other value fails.
    Result<std::string> text(std::string_view key, std::string_view expected) const;
    /// Absent or null gives no text; a value that is not a string fails.
    Result<std::optional<std::string>> optional_text(std::string_view key, std::string_view expected) const;
    /// Absent or null gives `fallback`; a value that is not true or false fails.
    Result<bool> optional_flag(std::string_view key, std::string_view expected, bool fallback) const;
    /// A whole number; absent or any other value fails.
    Result<std::int64_t> integer(std::string_view key, std::string_view expected) const;
    /// A whole number of zero or more; absent or any other value fails.
    Result<std::uint64_t> unsigned_number(std::string_view key, std::string_view expected) const;
    /// Absent or null gives `fallback`; any other value must be a whole number of zero or more.
    Result<std::uint64_t> optional_unsigned(std::string_view key, std::string_view expected,
                                            std::uint64_t fallback) const;
    /// Absent or null gives no object; a value that is not an object fails.
    Result<std::optional<nlohmann::ordered_json>> optional_object(std::string_view key,
                                                                  std::string_view expected) const;
    /// Any value, null included; only an absent key fails.
    Result<nlohmann::ordered_json> value(std::string_view key) const;

    /// The caller's text for a fault: also for one the caller finds itself in a value of
    /// the right type.
    Error refuse(const ArgumentFault& fault) const { return Error{m_wording(fault)}; }

  private:
    enum class Presence { Required, Optional };
    using TypeCheck = bool (*)(const nlohmann::ordered_json&);

    // The member under `key` when it passes `is_type`; nullptr for an optional one that is
    // absent or null.
    Result<const nlohmann::ordered_json*> checked(std::string_view key, std::string_view expected,
                                                  Presence presence, TypeCheck is_type) const;

    const Payload* m_args;
    Wording m_wording;
};

/// The text of a failed argument, in the form every command of the host answers with.
std::string invalid_args_text(std::string_view command, std::string_view key, std::string_view reason);

} // namespace lumacast
