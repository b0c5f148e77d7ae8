/*
 * Drives invoke_handler through a fake app and checks two things for each call: whether the
 * handler claimed the command name, and the exact replies the page received. The call helper
 * builds a CommandCall whose responder appends every reply to an Outcome, runs the handler, then
 * discards the call so a fallback answer is recorded too. The tests cover name matching for
 * list_displays, place_output_window and path_exists, how each reads its arguments and words its
 * errors, which failures leave the window untouched, and which display name the placement record
 * ends up holding.
 */
#include "src/invoke_handler.hpp"

#include "tests/support/fake_platform.hpp"

#include <gtest/gtest.h>

#include <filesystem>

namespace lumacast {
namespace {

// Arguments keep their members in order, as pages send them.
using json = nlohmann::ordered_json;
using testing::display;
using testing::FakeApp;

// One call to the handler and what it answered.
struct Outcome {
    // Whether invoke_handler claimed the call, exactly as it returned it.
    bool handled = false;
    // Every reply the responder delivered, in order, the fallback included; a size of one means
    // the page got exactly one answer.
    std::vector<Reply> replies;
    PlacementRecord record; // empty before the call
};

Outcome call(FakeApp& app, std::string name, Payload args) {
    Outcome outcome;
    CommandCall command;
    command.name = std::move(name);
    command.args = std::move(args);
    command.app = &app;
    // The lambda holds outcome by reference, so the call must be discarded before outcome is
    // returned; the second argument is the text answered when nothing else answered, seen by the
    // tests as the reply "unanswered".
    command.responder =
        Responder([&outcome](Reply reply) { outcome.replies.push_back(std::move(reply)); }, "unanswered");
    // The record is passed by reference; a placement that goes through writes its display name
    // there.
    outcome.handled = invoke_handler(command, outcome.record);
    // Answers made only when the call is dropped (the fallback) count as well.
    command = CommandCall{};
    return outcome;
}

FakeApp two_displays() {
    FakeApp app;
    // Two displays side by side: DUMMY1 starts at x 1920, where DUMMY0 ends, and index 0 marks
    // DUMMY0 as the primary one.
    app.set_displays({display("DUMMY0", 0, 0, 1920, 1080), display("DUMMY1", 1920, 0, 1280, 1024)}, 0);
    return app;
}

// Replies are compared as text, so these strings fix the member order as well as the values. The
// automatic choice lands fullscreen on the display that is not primary.
const std::string automatic_answer =
    R"({"displayName":"DUMMY1","isFullscreen":true,"singleDisplayFallback":false,"x":1920,"y":0,"width":1280,"height":1024})";
// Asking for the primary display by name gives a framed window on it instead of fullscreen.
const std::string primary_answer =
    R"({"displayName":"DUMMY0","isFullscreen":false,"singleDisplayFallback":false,"x":0,"y":0,"width":1920,"height":1080})";
// The listing follows the fake's order and marks only DUMMY0 as primary.
const std::string both_displays =
    R"([{"name":"DUMMY0","isPrimary":true,"x":0,"y":0,"width":1920,"height":1080},)"
    R"({"name":"DUMMY1","isPrimary":false,"x":1920,"y":0,"width":1280,"height":1024}])";

TEST(InvokeHandler, LeavesEveryOtherNameToTheFramework) {
    // Near misses of the three command names: other letter case, a trailing blank, a letter more
    // or less, the empty name and a dotted framework-style name.
    for (const char* name : {"Path_exists", "path_exists ", "list_display", "list_displayss",
                             "PLACE_OUTPUT_WINDOW", "place_output_windoW", "", "fs.read_dir"}) {
        SCOPED_TRACE(name);
        FakeApp app = two_displays();
        Outcome outcome = call(app, name, json::object());
        EXPECT_FALSE(outcome.handled);
        // Not answered by the handler: only the responder's own fallback reached the page.
        ASSERT_EQ(outcome.replies.size(), 1u);
        EXPECT_EQ(outcome.replies[0].text, "unanswered");
        // An unclaimed call must not send a single window operation.
        EXPECT_TRUE(app.output.operations.empty());
    }
    // A name that holds the command name and then a NUL is still another name.
    FakeApp app = two_displays();
    // The string is 12 bytes long with the NUL included; comparing it as a C string would stop at
    // the NUL and claim it.
    EXPECT_FALSE(call(app, std::string("path_exists\0", 12), json::object()).handled);
}

TEST(InvokeHandler, ListDisplaysIgnoresItsArguments) {
    // Every shape the page could send, a bytes payload included, gets the same listing.
    const Payload arguments[] = {json::object(), json(nullptr), json::array(), json{{"app", 5}, {"x", "y"}},
                                 BytesPayload{1, 2, 3}};
    for (const Payload& args : arguments) {
        FakeApp app = two_displays();
        Outcome outcome = call(app, "list_displays", args);
        ASSERT_TRUE(outcome.handled);
        ASSERT_EQ(outcome.replies.size(), 1u);
        EXPECT_TRUE(outcome.replies[0].ok);
        EXPECT_EQ(outcome.replies[0].text, both_displays);
    }
}

TEST(InvokeHandler, ListDisplaysPassesAQueryFailureOn) {
    FakeApp app = two_displays();
    // Makes the fake's primary-display query fail; its text reaches the page unchanged as a failed
    // reply.
    app.screens.primary_error = "no primary";
    Outcome outcome = call(app, "list_displays", json::object());
    ASSERT_EQ(outcome.replies.size(), 1u);
    EXPECT_FALSE(outcome.replies[0].ok);
    EXPECT_EQ(outcome.replies[0].text, "no primary");
}

TEST(InvokeHandler, ReadsThePlacementArgument) {
    // Every type mismatch starts with this prefix, naming the key and then the command.
    const std::string mismatch_prefix = "invalid args `displayName` for command `place_output_window`: ";
    struct Case {
        const char* title;
        Payload args;
        bool ok;
        std::string text;
    };
    // displayName is optional: absent or null means the automatic choice, and arguments that are
    // not an object count as having no keys at all. Keys match exactly, other keys such as app are
    // ignored, and a string is used as given, so an empty or blank-padded name fails to match.
    // Wrong types name the JSON kind found: integer, floating point, boolean, sequence for an
    // array, map for an object.
    const Case cases[] = {
        {"no key: automatic choice", json::object(), true, automatic_answer},
        {"null: automatic choice", json{{"displayName", nullptr}}, true, automatic_answer},
        {"not an object: every key absent", json::array({"DUMMY0"}), true, automatic_answer},
        {"capital D is another key", json{{"DisplayName", "DUMMY0"}}, true, automatic_answer},
        {"underscore is another key", json{{"display_name", "DUMMY0"}}, true, automatic_answer},
        {"a page key app is ignored", json{{"app", "other"}, {"displayName", "DUMMY0"}}, true,
         primary_answer},
        {"a name", json{{"displayName", "DUMMY0"}}, true, primary_answer},
        {"an empty name is a name", json{{"displayName", ""}}, false, "Target monitor not found"},
        {"a trailing blank is kept", json{{"displayName", "DUMMY1 "}}, false, "Target monitor not found"},
        {"a number", json{{"displayName", 1}}, false,
         mismatch_prefix + "invalid type: integer `1`, expected a string"},
        {"a fraction", json{{"displayName", 1.5}}, false,
         mismatch_prefix + "invalid type: floating point `1.5`, expected a string"},
        {"a boolean", json{{"displayName", true}}, false,
         mismatch_prefix + "invalid type: boolean `true`, expected a string"},
        {"an array", json{{"displayName", json::array({"DUMMY0"})}}, false,
         mismatch_prefix + "invalid type: sequence, expected a string"},
        {"an object", json{{"displayName", json{{"name", "DUMMY0"}}}}, false,
         mismatch_prefix + "invalid type: map, expected a string"},
        {"a bytes payload", BytesPayload{'{', '}'}, false,
         mismatch_prefix + "command place_output_window expected a value for key displayName but the IPC "
                           "call used a bytes payload"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.title);
        FakeApp app = two_displays();
        Outcome outcome = call(app, "place_output_window", c.args);
        ASSERT_TRUE(outcome.handled);
        ASSERT_EQ(outcome.replies.size(), 1u);
        EXPECT_EQ(outcome.replies[0].ok, c.ok);
        EXPECT_EQ(outcome.replies[0].text, c.text);
        // The host keeps the display of a placement that went through, and nothing else.
        std::optional<std::string> placed_on;
        if (c.ok)
            placed_on = json::parse(c.text).at("displayName").get<std::string>();
        EXPECT_EQ(outcome.record.display_name, placed_on);
        // A malformed request fails before the command runs and leaves the window alone.
        if (c.text.starts_with("invalid args")) {
            EXPECT_TRUE(app.output.operations.empty());
            // Not even the output window is looked up for a malformed request.
            EXPECT_TRUE(app.looked_up.empty());
        }
    }
}

TEST(InvokeHandler, PlacementFailuresReachThePageUnchanged) {
    FakeApp app = two_displays();
    // The fake reports no output window, and its lookup error becomes the reply.
    app.output_open = false;
    Outcome outcome = call(app, "place_output_window", json::object());
    ASSERT_EQ(outcome.replies.size(), 1u);
    EXPECT_FALSE(outcome.replies[0].ok);
    EXPECT_EQ(outcome.replies[0].text, "Output window not found");
}

TEST(InvokeHandler, ReadsThePathArgument) {
    const std::string prefix = "invalid args `path` for command `path_exists`: ";
    // An existing folder to ask about, so a true answer does not depend on the test creating
    // anything.
    const auto here = std::filesystem::temp_directory_path().string();
    struct Case {
        const char* title;
        Payload args;
        bool ok;
        std::string text;
    };
    // Unlike displayName, path is required: a missing key, a differently cased key or arguments
    // that are not an object all give the missing-key error, and null is a type error rather than
    // an absent value. An empty string is accepted as a path and simply does not exist.
    const Case cases[] = {
        {"an existing folder", json{{"path", here}}, true, "true"},
        {"an empty text is a path", json{{"path", ""}}, true, "false"},
        {"a page key app is ignored", json{{"path", here}, {"app", 1}}, true, "true"},
        {"no key", json::object(), false, prefix + "command path_exists missing required key path"},
        {"capital P is another key", json{{"Path", here}}, false,
         prefix + "command path_exists missing required key path"},
        {"not an object", json("/"), false, prefix + "command path_exists missing required key path"},
        {"null", json{{"path", nullptr}}, false, prefix + "invalid type: null, expected a string"},
        {"a number", json{{"path", 7}}, false, prefix + "invalid type: integer `7`, expected a string"},
        {"a bytes payload", BytesPayload{}, false,
         prefix + "command path_exists expected a value for key path but the IPC call used a bytes payload"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.title);
        // path_exists needs no displays, so a plain fake app is enough.
        FakeApp app;
        Outcome outcome = call(app, "path_exists", c.args);
        ASSERT_TRUE(outcome.handled);
        ASSERT_EQ(outcome.replies.size(), 1u);
        EXPECT_EQ(outcome.replies[0].ok, c.ok);
        EXPECT_EQ(outcome.replies[0].text, c.text);
    }
}

} // namespace
} // namespace lumacast
