/*
 * Tests EventBus, which keeps per-window event listeners and hands each emitted event to a
 * delivery callback given at construction. The fixture records every delivery and drives the bus
 * through call(). That helper wraps the arguments in a CommandCall named "event." plus the
 * operation, as the router would, and catches the reply through the responder. The tests cover
 * fan-out to listening windows, targeted emits, unlisten, teardown of a window or a page, and
 * malformed arguments, which must be refused without any side effect.
 */
#include "framework/calls/event_bus.hpp"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace lumacast {
namespace {

// Arguments keep their members in order, as pages send them.
using json = nlohmann::ordered_json;

// The defaulted equality compares window, event and payload, so whole lists of deliveries can be
// compared at once.
struct Delivery {
    std::string window;
    std::string event;
    json payload;
    bool operator==(const Delivery&) const = default;
};

class EventBusTest : public ::testing::Test {
  protected:
    // The lambda reaches deliveries through this, and deliveries is built after bus, so the bus
    // must not deliver during its own construction.
    EventBus bus{[this](std::string_view window, std::string_view event, const json& payload) {
        deliveries.push_back({std::string(window), std::string(event), payload});
    }};
    std::vector<Delivery> deliveries;

    // A page call to the bus as the router hands it on.
    std::optional<Reply> call(const std::string& window, std::string_view operation, Payload args) {
        // reply stays empty if the bus never responds. The responder holds it by reference, so the
        // bus must respond before this function returns.
        std::optional<Reply> reply;
        CommandCall command;
        command.name = "event." + std::string(operation);
        command.args = std::move(args);
        command.source = CallSource{window, window, "lumacast://localhost/index.html", true};
        command.responder = Responder([&](Reply r) { reply = std::move(r); });
        bus.call(operation, command);
        return reply;
    }
};

TEST_F(EventBusTest, EmitReachesEveryListeningWindowOnceWithThePayloadUnchanged) {
    const json payload = json::parse(R"({"path":"/m/a b.png","kind":"image","black":false,"transitionMs":400,
                                        "nested":{"list":[1,2.5,null,"\u00e9"]},"requestId":7})");
    // Handlers 1 and 2 are both output's; operator also listens with its own handler 1, and to a
    // second event that is never emitted.
    call("output", "listen", json{{"event", "projection-update"}, {"handler", 1}});
    // A second handler of the same window still makes one delivery: the page fans it out.
    call("output", "listen", json{{"event", "projection-update"}, {"handler", 2}});
    call("operator", "listen", json{{"event", "projection-update"}, {"handler", 1}});
    call("operator", "listen", json{{"event", "playback-state"}, {"handler", 3}});

    // A successful emit replies ok with the JSON text null.
    auto reply = call("operator", "emit", json{{"event", "projection-update"}, {"payload", payload}});
    ASSERT_TRUE(reply);
    EXPECT_TRUE(reply->ok);
    EXPECT_EQ(reply->text, "null");

    // Here operator comes before output even though output listened first, and output's two
    // handlers make a single delivery.
    std::vector<Delivery> expected{{"operator", "projection-update", payload},
                                   {"output", "projection-update", payload}};
    EXPECT_EQ(deliveries, expected);
    // Comparing the dumps also checks that the payload's members keep the order in which they were
    // written.
    EXPECT_EQ(deliveries[1].payload.dump(), payload.dump());
}

TEST_F(EventBusTest, AnEventWithoutListenersIsLostAndAMissingPayloadIsNull) {
    call("operator", "emit", json{{"event", "playback-command"}, {"payload", {{"type", "play"}}}});
    EXPECT_TRUE(deliveries.empty());

    call("output", "listen", json{{"event", "ping"}, {"handler", 1}});
    // No payload member is given here, so the delivery carries null.
    call("operator", "emit", json{{"event", "ping"}});
    ASSERT_EQ(deliveries.size(), 1u);
    EXPECT_TRUE(deliveries[0].payload.is_null());
}

TEST_F(EventBusTest, EmitToReachesOnlyTheTargetWhenItListens) {
    call("output", "listen", json{{"event", "e"}, {"handler", 1}});
    call("operator", "listen", json{{"event", "e"}, {"handler", 1}});

    call("operator", "emit_to", json{{"target", "output"}, {"event", "e"}, {"payload", 5}});
    // A target that never listened gets nothing, and the emitting window gets nothing either.
    call("operator", "emit_to", json{{"target", "nobody"}, {"event", "e"}, {"payload", 6}});
    EXPECT_EQ(deliveries, (std::vector<Delivery>{{"output", "e", 5}}));
}

TEST_F(EventBusTest, UnlistenRemovesOneHandlerAndTheWindowGoesWithItsLast) {
    call("output", "listen", json{{"event", "e"}, {"handler", 1}});
    call("output", "listen", json{{"event", "e"}, {"handler", 2}});

    // Handler 2 still keeps output listening after handler 1 is removed.
    call("output", "unlisten", json{{"event", "e"}, {"handler", 1}});
    EXPECT_TRUE(bus.listens("output", "e"));
    // Another window's unlisten does not touch this window's handlers.
    call("operator", "unlisten", json{{"event", "e"}, {"handler", 2}});
    EXPECT_TRUE(bus.listens("output", "e"));
    call("output", "unlisten", json{{"event", "e"}, {"handler", 2}});
    EXPECT_FALSE(bus.listens("output", "e"));

    call("operator", "emit", json{{"event", "e"}, {"payload", 1}});
    EXPECT_TRUE(deliveries.empty());
}

TEST_F(EventBusTest, AWindowThatGoesAwayDropsEveryListener) {
    call("output", "listen", json{{"event", "a"}, {"handler", 1}});
    call("output", "listen", json{{"event", "b"}, {"handler", 2}});
    call("operator", "listen", json{{"event", "a"}, {"handler", 1}});

    // Every event output listened to is dropped, while operator's listener on "a" stays.
    bus.drop_window("output");
    call("operator", "emit", json{{"event", "a"}, {"payload", 1}});
    call("operator", "emit", json{{"event", "b"}, {"payload", 2}});
    EXPECT_EQ(deliveries, (std::vector<Delivery>{{"operator", "a", 1}}));
}

TEST_F(EventBusTest, APageThatEndsLeavesNoListenerBehindForThePageLoadedAgain) {
    call("output", "listen", json{{"event", "a"}, {"handler", 1}});
    call("output", "listen", json{{"event", "a"}, {"handler", 7}});
    call("operator", "listen", json{{"event", "a"}, {"handler", 1}});

    // Both of output's handlers, 1 and 7, must go, even though unlisten would only ever name them
    // one at a time.
    bus.page_ended("output");
    call("operator", "emit", json{{"event", "a"}, {"payload", 1}});

    // The new page counts its handlers from 1 again; once it stops listening, nothing of the
    // old page's is left to draw events to it.
    call("output", "listen", json{{"event", "a"}, {"handler", 1}});
    call("operator", "emit", json{{"event", "a"}, {"payload", 2}});
    call("output", "unlisten", json{{"event", "a"}, {"handler", 1}});
    EXPECT_FALSE(bus.listens("output", "a"));
    call("operator", "emit", json{{"event", "a"}, {"payload", 3}});

    // Payload 1 reaches only operator, payload 2 reaches both windows, and payload 3 again only
    // operator, so old handler 7 left nothing behind.
    EXPECT_EQ(deliveries,
              (std::vector<Delivery>{
                  {"operator", "a", 1}, {"operator", "a", 2}, {"output", "a", 2}, {"operator", "a", 3}}));
}

// Each malformed call must reply not ok, with a message naming the key and the full command name.
// A missing, empty or non-string event all give the same text, and event is checked before
// handler.
TEST_F(EventBusTest, MalformedCallsFailWithTheKeyAndChangeNothing) {
    struct Case {
        const char* operation;
        Payload args;
        const char* error;
    };
    const Case cases[] = {
        {"listen", json{{"handler", 1}},
         "invalid args `event` for command `event.listen`: expected a non-empty event name"},
        {"listen", json{{"event", ""}, {"handler", 1}},
         "invalid args `event` for command `event.listen`: expected a non-empty event name"},
        {"listen", json{{"event", 5}, {"handler", 1}},
         "invalid args `event` for command `event.listen`: expected a non-empty event name"},
        {"listen", json{{"event", "e"}},
         "invalid args `handler` for command `event.listen`: expected an integer handler id"},
        {"listen", json{{"event", "e"}, {"handler", "1"}},
         "invalid args `handler` for command `event.listen`: expected an integer handler id"},
        {"unlisten", json{{"event", "e"}, {"handler", 1.5}},
         "invalid args `handler` for command `event.unlisten`: expected an integer handler id"},
        {"emit", json::array({"e", 1}),
         "invalid args `event` for command `event.emit`: expected a non-empty event name"},
        {"emit", BytesPayload{1, 2, 3},
         "invalid args `event` for command `event.emit`: the call used a bytes payload"},
        // Raw bytes are refused under `event` even where `target` is read first.
        {"emit_to", BytesPayload{1},
         "invalid args `event` for command `event.emit_to`: the call used a bytes payload"},
        {"emit_to", json{{"event", "e"}},
         "invalid args `target` for command `event.emit_to`: expected a window label"},
        {"emit_to", json{{"target", 1}, {"event", "e"}},
         "invalid args `target` for command `event.emit_to`: expected a window label"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.error);
        auto reply = call("operator", c.operation, c.args);
        ASSERT_TRUE(reply);
        EXPECT_FALSE(reply->ok);
        EXPECT_EQ(reply->text, c.error);
    }
    // None of the refused listen calls may have registered a listener, and no event may have been
    // delivered.
    EXPECT_FALSE(bus.listens("operator", "e"));
    EXPECT_TRUE(deliveries.empty());

    // An unknown operation is reported under the full name that call() built, "event.once".
    auto unknown = call("operator", "once", json{{"event", "e"}});
    ASSERT_TRUE(unknown);
    EXPECT_EQ(unknown->text, "command event.once not found");
}

} // namespace
} // namespace lumacast
