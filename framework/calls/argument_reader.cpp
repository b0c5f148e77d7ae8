/*
 * Reads typed members out of a page call's arguments. Every typed getter goes through checked.
 * That calls member, then applies the presence rule and a type test, and turns each fault into an
 * Error through refuse with the caller's Wording. The getters copy the value out, while member and
 * checked return pointers into the payload that last only as long as it does.
 */
#include "framework/calls/argument_reader.hpp"

namespace lumacast {

using nlohmann::ordered_json;

namespace {

bool holds_string(const ordered_json& value) {
    return value.is_string();
}

bool holds_boolean(const ordered_json& value) {
    return value.is_boolean();
}

// A JSON number written with a fraction, such as 2.0, is not an integer here and fails.
bool holds_integer(const ordered_json& value) {
    return value.is_number_integer();
}

// Accepts a signed integer only when it is zero or more. A signed 7 passes and -3 fails, as does
// 4.5.
bool holds_unsigned(const ordered_json& value) {
    return value.is_number_unsigned() || (value.is_number_integer() && value.get<std::int64_t>() >= 0);
}

bool holds_object(const ordered_json& value) {
    return value.is_object();
}

} // namespace

ArgumentReader::ArgumentReader(const Payload& args, Wording wording)
    : m_args(&args), m_wording(std::move(wording)) {}

// A bytes payload answers false, as does JSON that is an array, string or number.
bool ArgumentReader::is_object() const {
    const auto* object = std::get_if<ordered_json>(m_args);
    return object && object->is_object();
}

Result<const ordered_json*> ArgumentReader::member(std::string_view key) const {
    const auto* object = std::get_if<ordered_json>(m_args);
    // The bytes fault is checked before presence, so even an optional read fails on raw bytes.
    if (!object)
        return refuse({ArgumentFault::Kind::Bytes, key, {}});
    // JSON that is not an object holds no members, so every key reads as absent. A required read
    // then reports Missing.
    if (!object->is_object())
        return static_cast<const ordered_json*>(nullptr);
    auto found = object->find(key);
    return found == object->end() ? nullptr : &*found;
}

Result<const ordered_json*> ArgumentReader::checked(std::string_view key, std::string_view expected,
                                                    Presence presence, TypeCheck is_type) const {
    Result<const ordered_json*> found = member(key);
    if (!found)
        return found;
    const ordered_json* value = *found;
    // For an optional read, null counts as absent. For a required read, null is present and goes
    // to the type test, so text("path") on {"path": null} fails as WrongType while optional_text
    // gives no text.
    if (presence == Presence::Optional && (!value || value->is_null()))
        return static_cast<const ordered_json*>(nullptr);
    if (!value)
        return refuse({ArgumentFault::Kind::Missing, key, expected});
    // The fault carries the found member so the Wording can describe it. That pointer is valid
    // only while the arguments live.
    if (!is_type(*value))
        return refuse({ArgumentFault::Kind::WrongType, key, expected, value});
    return value;
}

Result<std::string> ArgumentReader::text(std::string_view key, std::string_view expected) const {
    auto value = checked(key, expected, Presence::Required, holds_string);
    if (!value)
        return value.error();
    return (*value)->get<std::string>();
}

Result<std::optional<std::string>> ArgumentReader::optional_text(std::string_view key,
                                                                 std::string_view expected) const {
    auto value = checked(key, expected, Presence::Optional, holds_string);
    if (!value)
        return value.error();
    // The string is copied, so the result does not depend on the payload.
    return *value ? std::optional<std::string>((*value)->get<std::string>()) : std::nullopt;
}

Result<bool> ArgumentReader::optional_flag(std::string_view key, std::string_view expected,
                                           bool fallback) const {
    auto value = checked(key, expected, Presence::Optional, holds_boolean);
    if (!value)
        return value.error();
    return *value ? (*value)->get<bool>() : fallback;
}

Result<std::int64_t> ArgumentReader::integer(std::string_view key, std::string_view expected) const {
    auto value = checked(key, expected, Presence::Required, holds_integer);
    if (!value)
        return value.error();
    return (*value)->get<std::int64_t>();
}

Result<std::uint64_t> ArgumentReader::unsigned_number(std::string_view key, std::string_view expected) const {
    auto value = checked(key, expected, Presence::Required, holds_unsigned);
    if (!value)
        return value.error();
    return (*value)->get<std::uint64_t>();
}

Result<std::uint64_t> ArgumentReader::optional_unsigned(std::string_view key, std::string_view expected,
                                                        std::uint64_t fallback) const {
    auto value = checked(key, expected, Presence::Optional, holds_unsigned);
    if (!value)
        return value.error();
    return *value ? (*value)->get<std::uint64_t>() : fallback;
}

Result<std::optional<ordered_json>> ArgumentReader::optional_object(std::string_view key,
                                                                    std::string_view expected) const {
    auto value = checked(key, expected, Presence::Optional, holds_object);
    if (!value)
        return value.error();
    // The whole object is copied out of the payload.
    return *value ? std::optional<ordered_json>(**value) : std::nullopt;
}

Result<ordered_json> ArgumentReader::value(std::string_view key) const {
    // No expected text is given because every type passes the test. Only an absent key, or raw
    // bytes, can fail here.
    auto value = checked(key, {}, Presence::Required, [](const ordered_json&) { return true; });
    if (!value)
        return value.error();
    return **value;
}

// For example, command "x", key "path" and reason "missing" give: invalid args `path` for command
// `x`: missing.
std::string invalid_args_text(std::string_view command, std::string_view key, std::string_view reason) {
    return "invalid args `" + std::string(key) + "` for command `" + std::string(command) +
           "`: " + std::string(reason);
}

} // namespace lumacast
