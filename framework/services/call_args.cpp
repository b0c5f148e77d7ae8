/*
 * Wraps an ArgumentReader over a call's payload so that each typed getter gives either the value
 * or a text a page can show, worded by service_wording. The constructor is private, so a CallArgs
 * exists only after from has checked that the payload is a JSON object. path builds on string and
 * adds its own checks. The two reply_text overloads turn a JSON value into compact reply text.
 */
#include "framework/services/call_args.hpp"

namespace lumacast {

namespace {

// The services' texts: "missing argument path", "invalid argument path: expected a string".
std::string service_wording(const ArgumentFault& fault) {
    // A Missing fault reads "missing argument rid"; any other kind reads like "invalid argument
    // rid: expected a whole number of zero or more".
    if (fault.kind == ArgumentFault::Kind::Missing)
        return "missing argument " + std::string(fault.key);
    return "invalid argument " + std::string(fault.key) + ": expected " + std::string(fault.expected);
}

} // namespace

CallArgs::CallArgs(const Payload& payload) : m_reader(payload, service_wording) {}

Result<CallArgs> CallArgs::from(const Payload& payload) {
    CallArgs args(payload);
    // This check runs before any getter can be called, so every getter may assume an object.
    if (!args.m_reader.is_object())
        return Error{"invalid arguments: expected a JSON object"};
    return args;
}

Result<std::string> CallArgs::string(const char* key) const {
    return m_reader.text(key, "a string");
}

Result<std::string> CallArgs::path(const char* key) const {
    auto text = string(key);
    if (!text)
        return text;
    // The checks run in order: empty, then NUL, then length. A 4096-byte path passes, and a
    // 4097-byte one fails the length check.
    if (text->empty())
        return Error{std::string("invalid argument ") + key + ": the path is empty"};
    if (text->find('\0') != std::string::npos)
        return Error{std::string("invalid argument ") + key + ": the path holds a NUL character"};
    if (text->size() > max_path_bytes)
        return Error{std::string("invalid argument ") + key + ": the path is longer than " +
                     std::to_string(max_path_bytes) + " bytes"};
    return text;
}

Result<std::uint64_t> CallArgs::unsigned_number(const char* key) const {
    return m_reader.unsigned_number(key, "a whole number of zero or more");
}

Result<nlohmann::ordered_json> CallArgs::value(const char* key) const {
    return m_reader.value(key);
}

Result<bool> CallArgs::optional_bool(const char* key, bool fallback) const {
    return m_reader.optional_flag(key, "true or false", fallback);
}

Result<std::uint64_t> CallArgs::optional_unsigned(const char* key, std::uint64_t fallback) const {
    return m_reader.optional_unsigned(key, "a whole number of zero or more", fallback);
}

Result<std::optional<std::string>> CallArgs::optional_string(const char* key) const {
    return m_reader.optional_text(key, "a string");
}

Result<std::optional<nlohmann::ordered_json>> CallArgs::optional_object(const char* key) const {
    return m_reader.optional_object(key, "an object");
}

std::string reply_text(const nlohmann::json& value) {
    // An indent of -1 gives one line without spaces, and ensure_ascii false keeps UTF-8 as it is.
    // Invalid UTF-8 becomes U+FFFD instead of throwing a type_error.
    return value.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

std::string reply_text(const nlohmann::ordered_json& value) {
    return value.dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace);
}

} // namespace lumacast
