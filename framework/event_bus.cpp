/*
 * Serves the pages' event operations. call() checks the operation name, reads its arguments
 * straight from the JSON payload, runs listen, unlisten, emit or emit_to, and then answers null.
 * Listeners are held as event name to window label to a set of handler ids. A window is kept only
 * while it has an id, and an event only while it has a window, which lets emit deliver once to
 * each window found and lets drop_window remove whole events. Deliveries go out through the
 * function passed to the constructor.
 */
#include "event_bus.hpp"

#include <vector>

namespace lumacast {

namespace {

// The text of a failed argument, in the form the host's own commands use.
std::string bad_argument(std::string_view operation, std::string_view key, std::string_view reason) {
    // For key "handler" of operation "listen" this gives: invalid args `handler` for command
    // `event.listen`: expected an integer handler id.
    return "invalid args `" + std::string(key) + "` for command `event." + std::string(operation) +
           "`: " + std::string(reason);
}

// Only the fields the operation reads are filled; the rest keep their defaults.
struct EventArgs {
    std::string event;
    std::string target;
    std::int64_t handler = 0;
    nlohmann::ordered_json payload;
};

// Reads the keys an operation needs; the first one that fails is the answer.
Result<EventArgs> read_args(std::string_view operation, const Payload& payload) {
    // A bytes payload has no keys to read, so it is refused under "event", the one key every
    // operation needs.
    const nlohmann::ordered_json* args = std::get_if<nlohmann::ordered_json>(&payload);
    if (!args)
        return Error{bad_argument(operation, "event", "the call used a bytes payload")};
    // Any non-object value, such as an array or a number, reads as having no members, so the first
    // key the operation requires is reported missing.
    auto member = [&](const char* key) -> const nlohmann::ordered_json* {
        if (!args->is_object())
            return nullptr;
        auto it = args->find(key);
        return it == args->end() ? nullptr : &*it;
    };

    EventArgs out;
    // The target is checked before the event, so an emit_to with both keys wrong names target.
    if (operation == "emit_to") {
        const nlohmann::ordered_json* target = member("target");
        if (!target || !target->is_string())
            return Error{bad_argument(operation, "target", "expected a window label")};
        out.target = target->get<std::string>();
    }
    const nlohmann::ordered_json* event = member("event");
    // A missing event, one that is not a string and an empty one all get the same reason.
    if (!event || !event->is_string() || event->get_ref<const std::string&>().empty())
        return Error{bad_argument(operation, "event", "expected a non-empty event name")};
    out.event = event->get<std::string>();

    if (operation == "listen" || operation == "unlisten") {
        const nlohmann::ordered_json* handler = member("handler");
        // is_number_integer is false for 1.0 and for "1", so both are refused.
        if (!handler || !handler->is_number_integer())
            return Error{bad_argument(operation, "handler", "expected an integer handler id")};
        out.handler = handler->get<std::int64_t>();
    } else {
        // An event without a payload carries null, as the pages send it.
        const nlohmann::ordered_json* payload_value = member("payload");
        // An explicit null and an absent payload both end up as null.
        out.payload = payload_value ? *payload_value : nlohmann::ordered_json(nullptr);
    }
    return out;
}

} // namespace

EventBus::EventBus(Deliver deliver) : m_deliver(std::move(deliver)) {}

// Unknown operations are answered "not found" before their arguments are read.
void EventBus::call(std::string_view operation, CommandCall& call) {
    if (operation != "emit" && operation != "emit_to" && operation != "listen" && operation != "unlisten") {
        call.responder.fail("command event." + std::string(operation) + " not found");
        return;
    }
    auto args = read_args(operation, call.args);
    if (!args) {
        call.responder.fail(args.error().message);
        return;
    }
    // listen and unlisten use the label of the calling window, not one from the arguments.
    const std::string& window = call.source.window_label;
    if (operation == "emit")
        emit(args->event, args->payload);
    else if (operation == "emit_to")
        emit_to(args->target, args->event, args->payload);
    else if (operation == "listen")
        listen(window, args->event, args->handler);
    else
        unlisten(window, args->event, args->handler);
    // Every accepted operation answers null, including an emit that reached no window.
    call.responder.ok("null");
}

// Registering the same id again for the same window and event changes nothing.
void EventBus::listen(std::string_view window_label, std::string_view event, std::int64_t handler) {
    auto it = m_listeners.find(event);
    if (it == m_listeners.end())
        it = m_listeners.emplace(std::string(event), std::map<std::string, Handlers, std::less<>>{}).first;
    auto& windows = it->second;
    auto window = windows.find(window_label);
    if (window == windows.end())
        window = windows.emplace(std::string(window_label), Handlers{}).first;
    window->second.insert(handler);
}

// Anything not registered is ignored; entries left empty are erased on the way back up.
void EventBus::unlisten(std::string_view window_label, std::string_view event, std::int64_t handler) {
    auto it = m_listeners.find(event);
    if (it == m_listeners.end())
        return;
    auto window = it->second.find(window_label);
    if (window == it->second.end())
        return;
    window->second.erase(handler);
    if (window->second.empty())
        it->second.erase(window);
    if (it->second.empty())
        m_listeners.erase(it);
}

// Delivers once per listening window in label order, not once per handler.
void EventBus::emit(std::string_view event, const nlohmann::ordered_json& payload) {
    auto it = m_listeners.find(event);
    if (it == m_listeners.end())
        return;
    // A delivery may make a page call back into the bus; walk a copy of the labels.
    std::vector<std::string> windows;
    for (const auto& [label, handlers] : it->second)
        windows.push_back(label);
    for (const std::string& label : windows)
        m_deliver(label, event, payload);
}

// Does nothing, and reports nothing, when the target does not listen.
void EventBus::emit_to(std::string_view target, std::string_view event,
                       const nlohmann::ordered_json& payload) {
    if (listens(target, event))
        m_deliver(target, event, payload);
}

// Advances by erase's return value so iteration stays valid while events are removed.
void EventBus::drop_window(std::string_view window_label) {
    for (auto it = m_listeners.begin(); it != m_listeners.end();) {
        auto window = it->second.find(window_label);
        if (window != it->second.end())
            it->second.erase(window);
        it = it->second.empty() ? m_listeners.erase(it) : std::next(it);
    }
}

// True only when the window has at least one handler for the event, since empty window entries are
// never kept.
bool EventBus::listens(std::string_view window_label, std::string_view event) const {
    auto it = m_listeners.find(event);
    return it != m_listeners.end() && it->second.find(window_label) != it->second.end();
}

} // namespace lumacast
