/*
 * Checks that DialogService answers malformed calls with a failed reply naming the first bad
 * argument, sending each case through the support helper call_service. The cases cover a bytes
 * payload where an object is expected, missing and mistyped members, values outside the sets
 * allowed for kind and buttons, a path with an embedded NUL, and an operation name the service
 * does not have.
 */
#include "framework/gtk/dialog_service.hpp"
#include "tests/support/inline_executor.hpp"

#include <gtest/gtest.h>

namespace lumacast::gtk {
namespace {

// Arguments keep their members in order, as pages send them.
using json = nlohmann::ordered_json;
using testing_support::call_service;

// Arguments are read before any dialog exists, so these run without a display.
TEST(DialogService, RefusesBadArgumentsBeforeShowingAnything) {
    DialogService service("Lumacast");
    struct Case {
        const char* operation;
        Payload args;
        const char* text;
    } cases[] = {
        {"message", BytesPayload{1}, "invalid arguments: expected a JSON object"},
        {"message", json::object(), "missing argument message"},
        {"message", json{{"message", 5}}, "invalid argument message: expected a string"},
        {"message", json{{"message", "m"}, {"title", false}}, "invalid argument title: expected a string"},
        {"message", json{{"message", "m"}, {"kind", "fatal"}},
         "invalid argument kind: expected \"info\", \"warning\" or \"error\""},
        {"message", json{{"message", "m"}, {"buttons", "yesno"}},
         "invalid argument buttons: expected \"Ok\", \"OkCancel\" or \"YesNo\""},
        {"open", json{{"directory", "yes"}}, "invalid argument directory: expected true or false"},
        {"open", json{{"multiple", 1}}, "invalid argument multiple: expected true or false"},
        {"open", json{{"defaultPath", std::string("/a\0b", 4)}},
         "invalid argument defaultPath: the path holds a NUL character"},
        {"save", json{{"title", json::array()}}, "invalid argument title: expected a string"},
        {"ask", json{{"message", "m"}}, "dialog.ask is not an operation of the dialogs"},
    };
    for (Case& c : cases) {
        auto reply = call_service(service, c.operation, c.args);
        // A missing reply means the service never answered at all; the operation name is printed
        // so the failing case can be told apart.
        ASSERT_TRUE(reply) << c.operation;
        EXPECT_FALSE(reply->ok);
        // The whole text is compared, so the wording and the quoted choices in each message are
        // fixed by these cases.
        EXPECT_EQ(reply->text, c.text);
    }
}

} // namespace
} // namespace lumacast::gtk
