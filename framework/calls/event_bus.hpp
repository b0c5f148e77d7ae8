#pragma once

#include "framework/calls/service.hpp"
#include "framework/values/result.hpp"

#include <nlohmann/json.hpp>

#include <cstdint>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <string_view>

namespace lumacast {

/// Named events between windows. Each window registers the events it listens to; an emitted
/// event goes, with its payload unchanged, once to every window that listens to its name.
/// Pages reach the bus as the service "event" (emit, emit_to, listen, unlisten), so their
/// calls pass the same authority as any other service operation.
class EventBus : public Service {
  public:
    /// Hands one event to one window; the window fans it out to its own handlers.
    using Deliver = std::function<void(std::string_view window_label, std::string_view event,
                                       const nlohmann::ordered_json& payload)>;

    explicit EventBus(Deliver deliver);

    std::string_view name() const override { return "event"; }
    void call(std::string_view operation, CommandCall& call) override;
    /// The page's listeners go: events must not reach a page that no longer listens, and the
    /// page loaded again registers its own.
    void page_ended(std::string_view window_label) override { drop_window(window_label); }

    void listen(std::string_view window_label, std::string_view event, std::int64_t handler);
    void unlisten(std::string_view window_label, std::string_view event, std::int64_t handler);
    /// To every window that listens to `event`.
    void emit(std::string_view event, const nlohmann::ordered_json& payload);
    /// To `target` alone, when it listens to `event`.
    void emit_to(std::string_view target, std::string_view event, const nlohmann::ordered_json& payload);
    /// Forgets every listener of a window that has gone away.
    void drop_window(std::string_view window_label);

    /// Whether the window has at least one listener of the event.
    bool listens(std::string_view window_label, std::string_view event) const;

  private:
    using Handlers = std::set<std::int64_t>;
    // event -> window label -> the page's handler ids.
    std::map<std::string, std::map<std::string, Handlers, std::less<>>, std::less<>> m_listeners;
    Deliver m_deliver;
};

} // namespace lumacast
