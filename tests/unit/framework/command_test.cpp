#include "framework/calls/command.hpp"
#include "framework/calls/event_bus.hpp"
#include "framework/calls/json_text.hpp"

#include <gtest/gtest.h>

namespace lumacast {
namespace {

TEST(ReadCallText, KeepsTheArgumentsAsTheyWereWritten) {
    auto call = read_call_text(
        R"({"cmd":"event.emit","args":{"event":"projection-update","payload":{"path":"/m/a.png","kind":"image","black":false,"nested":{"z":1,"a":2}}}})");
    ASSERT_TRUE(call) << call.error().message;
    EXPECT_EQ(call->name, "event.emit");
    EXPECT_EQ(
        std::get<nlohmann::ordered_json>(call->args).dump(),
        R"({"event":"projection-update","payload":{"path":"/m/a.png","kind":"image","black":false,"nested":{"z":1,"a":2}}})");

    auto bare = read_call_text(R"({"cmd":"list_displays"})");
    ASSERT_TRUE(bare);
    EXPECT_EQ(std::get<nlohmann::ordered_json>(bare->args), nlohmann::ordered_json::object());
    auto null_args = read_call_text(R"({"args":null,"cmd":"path_exists"})");
    ASSERT_TRUE(null_args);
    EXPECT_TRUE(std::get<nlohmann::ordered_json>(null_args->args).is_null());
}

// A call whose member beside `cmd` nests arrays `levels` deep inside the call's object.
std::string call_nesting(std::size_t levels) {
    return R"({"cmd":"x","junk":)" + std::string(levels - 1, '[') + std::string(levels - 1, ']') + "}";
}

TEST(ReadCallText, RefusesWhatIsNotACallAndSaysWhy) {
    const std::string not_json = "a page call's text is not valid JSON: ";
    const std::string not_object = "a page call must be an object {cmd, args}";
    const std::string no_name = "a page call must name its command in `cmd`";
    const std::string too_deep = "a page call nests deeper than 512 levels";
    struct Case {
        std::string text;
        std::string error; // the whole text; for text that is not JSON, its start
    } cases[] = {
        {"", not_json},
        {"path_exists", not_json},
        {"{\"cmd\":\"x\"", not_json},
        {"{\"cmd\":\"x\"} {}", not_json},
        // The JSON reader would end its input at the NUL and leave what follows unread.
        {std::string("{\"cmd\":\"path_exists\",\"args\":{\"path\":\"/\"}}\0 junk", 47),
         not_json + "it holds a NUL character at byte 41"},
        {std::string("{\"cmd\":\"path_exists\0junk\"}", 26),
         not_json + "it holds a NUL character at byte 19"},
        // JSON.stringify writes a lone surrogate as an escape, which no JSON text can decode.
        {R"({"cmd":"event.emit","args":{"event":"e","payload":"\ud800"}})",
         not_json + "parse error at line 1, column 58: syntax error while parsing value - invalid string: "
                    "surrogate U+D800..U+DBFF must be followed by U+DC00..U+DFFF"},
        {R"({"cmd":"store.set","args":{"key":"\udc00x"}})", not_json},
        {"\"path_exists\"", not_object},
        {"[]", not_object},
        {"null", not_object},
        {"{\"args\":{}}", no_name},
        {"{\"cmd\":5}", no_name},
        // Stored with two-space indentation, what a call 513 levels deep sets would take
        // 0.5 MB, and one 32,768 levels deep 2 GB.
        {call_nesting(513), too_deep},
        {call_nesting(max_call_depth + 1), too_deep},
        {call_nesting(max_json_depth), too_deep},
        // Deep enough to overflow the stack where the value is copied or written, had it been
        // read; the depth is judged first, even in a text that never ends.
        {call_nesting(100'000), too_deep},
        {R"({"cmd":"event.emit","args":{"event":"e","payload":)" + std::string(200'000, '['), too_deep},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text.substr(0, 80));
        auto call = read_call_text(c.text);
        ASSERT_FALSE(call);
        const std::string& message = call.error().message;
        if (c.error == not_json)
            EXPECT_TRUE(message.starts_with(not_json) && message.size() > not_json.size()) << message;
        else
            EXPECT_EQ(message, c.error);
        // What the reader had read is not repeated back.
        EXPECT_EQ(message.find("last read"), std::string::npos) << message;
    }
}

TEST(ReadCallText, ACallAtTheDepthLimitIsReadAndCanBeHandedOn) {
    auto call = read_call_text(call_nesting(max_call_depth));
    ASSERT_TRUE(call) << call.error().message;
    EXPECT_EQ(call->name, "x");

    // An event as deep as a call may carry: the bus copies its payload and the window writes
    // it out as script, both recursively.
    const std::size_t payload_levels = max_call_depth - 2;
    auto emit = read_call_text(R"({"cmd":"event.emit","args":{"event":"e","payload":)" +
                               std::string(payload_levels, '[') + std::string(payload_levels, ']') + "}}");
    ASSERT_TRUE(emit) << emit.error().message;
    std::size_t written = 0;
    EventBus bus([&](std::string_view, std::string_view, const nlohmann::ordered_json& payload) {
        written = payload.dump().size();
    });
    bus.listen("output", "e", 1);
    emit->responder = Responder([](Reply) {});
    bus.call("emit", *emit);
    EXPECT_EQ(written, 2 * payload_levels);
}

TEST(ReadArgsText, RefusesArgumentsThatAreNotJsonOrTooDeep) {
    auto read = read_args_text("dialog.message", R"({"message":"m"})");
    ASSERT_TRUE(read) << read.error().message;
    EXPECT_EQ(std::get<nlohmann::ordered_json>(*read).dump(), R"({"message":"m"})");
    EXPECT_TRUE(read_args_text("x", std::string(max_call_depth, '[') + std::string(max_call_depth, ']')));

    struct Case {
        std::string text;
        const char* error;
    } cases[] = {
        {R"({"message":"\ud800"})", "the arguments of dialog.message are not valid JSON"},
        {std::string(max_call_depth + 1, '[') + std::string(max_call_depth + 1, ']'),
         "the arguments of dialog.message nest deeper than 512 levels"},
    };
    for (const Case& c : cases) {
        auto refused = read_args_text("dialog.message", c.text);
        ASSERT_FALSE(refused);
        EXPECT_EQ(refused.error().message, c.error);
    }
}

// What the page posted, as the engine writes the string out as JSON, is read whole: the
// engine's own UTF-8 of it would end at an unpaired surrogate or a NUL, and what came before
// could be a call of its own.
TEST(ReadPageString, ReadsTheWholeStringAndRefusesOneThatIsNoText) {
    const std::string no_text = " is not valid text: it holds an unpaired UTF-16 surrogate";
    struct Case {
        std::string json;
        std::string text; // the text read, or the refusal
        bool read;
    } cases[] = {
        {R"("path_exists")", "path_exists", true},
        {R"("caf\u00e9 \u65e5")", "caf\xC3\xA9 \xE6\x97\xA5", true},
        {"\"caf\xC3\xA9\"", "caf\xC3\xA9", true},
        {R"("a\ud83d\ude00b")",
         "a\xF0\x9F\x98\x80"
         "b",
         true}, // a pair is one character
        {R"("path_exists\u0000junk")", std::string("path_exists\0junk", 16), true},
        {R"("")", "", true},
        {R"("path_exists\ud800junk")", "the name" + no_text, false},
        {R"("store.get\ud800!")", "the name" + no_text, false},
        {R"("event.emit\udc00")", "the name" + no_text, false},
        {R"("\ud800")", "the name" + no_text, false},
        {R"("\udc00\ud800")", "the name" + no_text, false}, // a pair the wrong way round
        {R"("\ud800\ud800\udc00")", "the name" + no_text, false},
        {"5", "the name is not a string", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.json);
        auto read = read_page_string(c.json, "the name");
        ASSERT_EQ(bool(read), c.read) << (read ? *read : read.error().message);
        EXPECT_EQ(read ? *read : read.error().message, c.text);
    }
}

TEST(ReadPageString, ACallPostedAsTextIsReadToItsEnd) {
    struct Case {
        std::string json; // the posted string as the engine writes it
        std::string error;
    } cases[] = {
        {R"("{\"cmd\":\"path_exists\",\"args\":{\"path\":\"/\"}}\ud800 junk")",
         "a page call is not valid text: it holds an unpaired UTF-16 surrogate"},
        {R"("{\"cmd\":\"path_exists\",\"args\":{\"path\":\"\ud800\"}}")",
         "a page call is not valid text: it holds an unpaired UTF-16 surrogate"},
        {R"("{\"cmd\":\"path_exists\",\"args\":{\"path\":\"/\"}}\u0000 junk")",
         "a page call's text is not valid JSON: "},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.json);
        auto text = read_page_string(c.json, "a page call");
        auto call = text ? read_call_text(*text) : Result<CommandCall>(text.error());
        ASSERT_FALSE(call) << call->name;
        EXPECT_TRUE(call.error().message.starts_with(c.error)) << call.error().message;
    }
    auto text = read_page_string(R"("{\"cmd\":\"path_exists\",\"args\":{\"path\":\"/\"}}")", "a page call");
    ASSERT_TRUE(text);
    auto call = read_call_text(*text);
    ASSERT_TRUE(call);
    EXPECT_EQ(call->name, "path_exists");
}

} // namespace
} // namespace lumacast
