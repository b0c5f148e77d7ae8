#include "framework/calls/command.hpp"

#include "framework/calls/json_text.hpp"

#include <mutex>

namespace lumacast {

// The slot is shared by every copy of a responder. Services answer from the main thread, but
// a copy may be dropped on a worker thread, so the slot takes a lock.
struct Responder::Slot {
    std::mutex mutex;
    Sink sink;
    std::string fallback_error;

    ~Slot() {
        if (sink)
            sink(Reply::failure(std::move(fallback_error)));
    }
};

Responder::Responder(Sink sink, std::string fallback_error) : m_slot(std::make_shared<Slot>()) {
    m_slot->sink = std::move(sink);
    m_slot->fallback_error = std::move(fallback_error);
}

void Responder::respond(Reply reply) const {
    if (!m_slot)
        return;
    Sink sink;
    {
        std::lock_guard lock(m_slot->mutex);
        sink = std::move(m_slot->sink);
        m_slot->sink = nullptr;
    }
    if (sink)
        sink(std::move(reply));
}

bool Responder::answered() const {
    if (!m_slot)
        return true;
    std::lock_guard lock(m_slot->mutex);
    return !m_slot->sink;
}

Result<CommandCall> read_call_text(std::string_view text) {
    // The JSON reader takes a NUL for the end of its input, and what follows it would go unread.
    if (auto nul = text.find('\0'); nul != std::string_view::npos)
        return Error{"a page call's text is not valid JSON: it holds a NUL character at byte " +
                     std::to_string(nul)};
    JsonText read = read_json_text(text, max_call_depth);
    if (const auto* fault = std::get_if<JsonTextFault>(&read)) {
        if (fault->too_deep)
            return Error{"a page call nests deeper than " + std::to_string(max_call_depth) + " levels"};
        return Error{"a page call's text is not valid JSON: " + fault->reason};
    }
    auto& message = std::get<nlohmann::ordered_json>(read);
    if (!message.is_object())
        return Error{"a page call must be an object {cmd, args}"};
    auto command = message.find("cmd");
    if (command == message.end() || !command->is_string())
        return Error{"a page call must name its command in `cmd`"};
    CommandCall call;
    call.name = command->get<std::string>();
    if (auto args = message.find("args"); args != message.end())
        call.args = std::move(*args);
    return call;
}

Result<Payload> read_args_text(std::string_view command, std::string_view text) {
    JsonText read = read_json_text(text, max_call_depth);
    if (const auto* fault = std::get_if<JsonTextFault>(&read)) {
        if (fault->too_deep)
            return Error{"the arguments of " + std::string(command) + " nest deeper than " +
                         std::to_string(max_call_depth) + " levels"};
        return Error{"the arguments of " + std::string(command) + " are not valid JSON"};
    }
    return Payload(std::move(std::get<nlohmann::ordered_json>(read)));
}

Result<std::string> read_page_string(std::string_view json_text, std::string_view what) {
    // JSON.stringify writes an unpaired surrogate as an escape, which the reader refuses; it
    // is the only fault the engine's text of a string can hold.
    JsonText read = read_json_text(json_text, 0);
    if (std::holds_alternative<JsonTextFault>(read))
        return Error{std::string(what) + " is not valid text: it holds an unpaired UTF-16 surrogate"};
    const auto& text = std::get<nlohmann::ordered_json>(read);
    if (!text.is_string())
        return Error{std::string(what) + " is not a string"};
    return text.get<std::string>();
}

} // namespace lumacast
