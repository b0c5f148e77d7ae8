/*
 * Takes the page's "event" service calls, checks their arguments, and keeps a map from event name
 * to window label to handler ids. call() turns an operation name and its arguments into listen,
 * unlisten, emit or emit_to. emit and emit_to give each chosen window one delivery through the
 * function passed at construction, however many handlers that window registered. listen and
 * unlisten keep no empty window entry and no empty event entry in the map, so listens() can answer
 * from presence alone and drop_window can erase whole events.
 */
#include "framework/calls/event_bus.hpp"

#include "framework/calls/argument_reader.hpp"

#include <vector>

namespace lumacast {

namespace {

// Wraps the shared invalid-arguments text with the full command name, so that operation "emit" is
// reported as "event.emit".
std::string bad_argument(std::string_view operation, std::string_view key, std::string_view reason) {
    return invalid_args_text("event." + std::string(operation), key, reason);
}

// The checked arguments of one call; only the fields its operation reads are filled, and the
// others keep their defaults.
struct EventArgs {
    std::string event;
    std::string target;
    std::int64_t handler = 0;
    nlohmann::ordered_json payload;
};

// Reads the keys an operation needs; the first one that fails is the answer.
Result<EventArgs> read_args(std::string_view operation, const Payload& payload) {
    // Each reader fault becomes this operation's text: a bytes payload gets its own reason, and
    // any other fault names the kind of value the key should hold.
    ArgumentReader args(payload, [operation](const ArgumentFault& fault) {
        if (fault.kind == ArgumentFault::Kind::Bytes)
            return bad_argument(operation, fault.key, "the call used a bytes payload");
        return bad_argument(operation, fault.key, "expected " + std::string(fault.expected));
    });
    // Raw bytes hold no keys: they are refused under the one key every operation reads.
    if (auto bytes = args.member("event"); !bytes)
        return bytes.error();

    EventArgs out;
    // emit_to reads its target before the event, so when both keys are wrong the answer names
    // target.
    if (operation == "emit_to") {
        auto target = args.text("target", "a window label");
        if (!target)
            return target.error();
        out.target = std::move(*target);
    }
    // One wording covers a missing event, a wrongly typed one and an empty one, so the page sees
    // the same reason for all three.
    constexpr std::string_view event_name = "a non-empty event name";
    auto event = args.text("event", event_name);
    if (!event)
        return event.error();
    // An empty string passes the reader's text check, so it is refused here through the same fault
    // path, as if its type were wrong.
    if (event->empty())
        return args.refuse({ArgumentFault::Kind::WrongType, "event", event_name});
    out.event = std::move(*event);

    // listen and unlisten need a handler id and carry no payload; emit and emit_to carry a payload
    // and no handler.
    if (operation == "listen" || operation == "unlisten") {
        auto handler = args.integer("handler", "an integer handler id");
        if (!handler)
            return handler.error();
        out.handler = *handler;
    } else {
        // An event without a payload carries null, as the pages send it.
        auto payload_value = args.member("payload");
        // A member that is present is copied as it is, even when it is null; only an absent one
        // becomes null.
        out.payload = *payload_value ? **payload_value : nlohmann::ordered_json(nullptr);
    }
    return out;
}

} // namespace

EventBus::EventBus(Deliver deliver) : m_deliver(std::move(deliver)) {}

// Names outside the four operations are answered "not found" before any argument is read. Every
// other call is answered exactly once, either with the argument fault or with null.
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
    // Listening is tied to the calling window's own label and never to a label from the arguments,
    // so a page can only add or remove its own handlers.
    const std::string& window = call.source.window_label;
    if (operation == "emit")
        emit(args->event, args->payload);
    else if (operation == "emit_to")
        emit_to(args->target, args->event, args->payload);
    else if (operation == "listen")
        listen(window, args->event, args->handler);
    else
        unlisten(window, args->event, args->handler);
    // An emit is answered with null whether or not any window was listening.
    call.responder.ok("null");
}

// Creates any missing levels on the way down. A handler id already registered for this window and
// event changes nothing, since the set holds each id once.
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

// Unknown events, windows or ids change nothing. Removing the last id removes the window entry,
// and removing the last window removes the event, so every stored set and map stays non-empty.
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

// Each listening window gets one delivery, in label order, all carrying the same payload.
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

// A target that does not listen to the event, or is not known at all, gets nothing and causes no
// error.
void EventBus::emit_to(std::string_view target, std::string_view event,
                       const nlohmann::ordered_json& payload) {
    if (listens(target, event))
        m_deliver(target, event, payload);
}

// No event entry is kept empty, so an event whose only listener was this window is erased as a
// whole. The loop advances by erase's return value so the iterator stays valid.
void EventBus::drop_window(std::string_view window_label) {
    for (auto it = m_listeners.begin(); it != m_listeners.end();) {
        auto window = it->second.find(window_label);
        if (window != it->second.end())
            it->second.erase(window);
        it = it->second.empty() ? m_listeners.erase(it) : std::next(it);
    }
}

// Heterogeneous lookup through std::less<> lets both finds take string_views without building
// strings.
bool EventBus::listens(std::string_view window_label, std::string_view event) const {
    auto it = m_listeners.find(event);
    return it != m_listeners.end() && it->second.find(window_label) != it->second.end();
}

} // namespace lumacast
