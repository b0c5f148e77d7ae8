#include "call_args.hpp"

namespace lumacast {

namespace {

Error missing(const char* key) {
    return Error{std::string("missing argument ") + key};
}

Error wrong_type(const char* key, const char* expected) {
    return Error{std::string("invalid argument ") + key + ": expected " + expected};
}

} // namespace

Result<CallArgs> CallArgs::from(const Payload& payload) {
    const auto* object = std::get_if<nlohmann::ordered_json>(&payload);
    if (!object || !object->is_object())
        return Error{"invalid arguments: expected a JSON object"};
    return CallArgs(*object);
}

const nlohmann::ordered_json* CallArgs::find(const char* key) const {
    auto found = m_object->find(key);
    if (found == m_object->end())
        return nullptr;
    return &*found;
}

Result<std::string> CallArgs::string(const char* key) const {
    const nlohmann::ordered_json* value = find(key);
    if (!value)
        return missing(key);
    if (!value->is_string())
        return wrong_type(key, "a string");
    return value->get<std::string>();
}

Result<std::string> CallArgs::path(const char* key) const {
    auto text = string(key);
    if (!text)
        return text;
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
    const nlohmann::ordered_json* value = find(key);
    if (!value)
        return missing(key);
    if (!value->is_number_unsigned() && !(value->is_number_integer() && value->get<std::int64_t>() >= 0))
        return wrong_type(key, "a whole number of zero or more");
    return value->get<std::uint64_t>();
}

Result<nlohmann::ordered_json> CallArgs::value(const char* key) const {
    const nlohmann::ordered_json* value = find(key);
    if (!value)
        return missing(key);
    return *value;
}

Result<bool> CallArgs::optional_bool(const char* key, bool fallback) const {
    const nlohmann::ordered_json* value = find(key);
    if (!value || value->is_null())
        return fallback;
    if (!value->is_boolean())
        return wrong_type(key, "true or false");
    return value->get<bool>();
}

Result<std::uint64_t> CallArgs::optional_unsigned(const char* key, std::uint64_t fallback) const {
    const nlohmann::ordered_json* value = find(key);
    if (!value || value->is_null())
        return fallback;
    return unsigned_number(key);
}

Result<std::optional<std::string>> CallArgs::optional_string(const char* key) const {
    const nlohmann::ordered_json* value = find(key);
    if (!value || value->is_null())
        return std::optional<std::string>();
    if (!value->is_string())
        return wrong_type(key, "a string");
    return std::optional<std::string>(value->get<std::string>());
}

Result<std::optional<nlohmann::ordered_json>> CallArgs::optional_object(const char* key) const {
    const nlohmann::ordered_json* value = find(key);
    if (!value || value->is_null())
        return std::optional<nlohmann::ordered_json>();
    if (!value->is_object())
        return wrong_type(key, "an object");
    return std::optional<nlohmann::ordered_json>(*value);
}

std::string reply_text(const nlohmann::json& value) {
    return value.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

std::string reply_text(const nlohmann::ordered_json& value) {
    return value.dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace);
}

} // namespace lumacast
