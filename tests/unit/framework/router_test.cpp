/*
 * Checks Router, which routes a CommandCall by name. A name whose part before the dot is an added
 * Service goes to that service, with the rest as the operation. Anything else is a host command
 * for the handler given at construction. Each call from a local page is put to the CallAuthority
 * once. A refusal, a non-local source, an unknown command or a thrown exception each answer the
 * call with a failure. The test doubles record questions, operations and host command names, so
 * the tests can check what reached each of them.
 */
#include "framework/calls/router.hpp"

#include <gtest/gtest.h>

#include <optional>
#include <set>
#include <stdexcept>
#include <string>
#include <vector>

namespace lumacast {
namespace {

// Refuses the names it is told to and records every question it was asked.
class RecordingAuthority : public CallAuthority {
  public:
    // Refused questions are matched whole, as formatted by decide, such as "operation
    // fs.read_dir".
    std::set<std::string> refused;
    // Mutable because the authority's checks are const.
    mutable std::vector<std::string> asked;

    Status allow_operation(std::string_view operation, const CallSource& source) const override {
        return decide("operation " + std::string(operation), source);
    }
    Status allow_host_command(std::string_view command, const CallSource& source) const override {
        return decide("command " + std::string(command), source);
    }

  private:
    // The question is logged before the decision, so refused questions are recorded too.
    Status decide(std::string question, const CallSource&) const {
        asked.push_back(question);
        if (refused.contains(question))
            return Error{question + " refused"};
        return success();
    }
};

class RecordingService : public Service {
  public:
    explicit RecordingService(std::string name) : m_name(std::move(name)) {}
    std::string_view name() const override { return m_name; }
    // Answers with its own name as a JSON string so a test can tell which service took the call;
    // "throws" raises to test the router's handling of exceptions.
    void call(std::string_view operation, CommandCall& call) override {
        operations.push_back(std::string(operation));
        if (operation == "throws")
            throw std::runtime_error("disk on fire");
        call.responder.ok("\"" + m_name + "\"");
    }
    std::vector<std::string> operations;

  private:
    std::string m_name;
};

// reply keeps the last answer and answers counts them, so a call answered twice shows up.
struct Outcome {
    std::optional<Reply> reply;
    int answers = 0;
};

class RouterTest : public ::testing::Test {
  protected:
    RouterTest()
        : router(authority, [this](CommandCall& call) {
              host_commands.push_back(call.name);
              if (call.name != "list_displays")
                  return false;
              call.responder.ok("[]");
              return true;
          }) {
        // The services, authority and log are declared before router, so they are built before it
        // and destroyed after it.
        router.add_service(fs);
        router.add_service(store);
    }

    Outcome dispatch(std::string name, bool local = true) {
        // A shared_ptr keeps the result alive for the callback however long the router holds the
        // Responder.
        auto outcome = std::make_shared<Outcome>();
        CommandCall call;
        call.name = std::move(name);
        // A non-local call comes from an outside address with local set to false.
        call.source = CallSource{"operator", "operator",
                                 local ? "lumacast://localhost/index.html" : "https://example.com/", local};
        call.responder = Responder([outcome](Reply reply) {
            outcome->reply = std::move(reply);
            ++outcome->answers;
        });
        router.dispatch(std::move(call));
        // Returns a copy right after dispatch, so each test expects its answer to have arrived by
        // then.
        return *outcome;
    }

    RecordingAuthority authority;
    RecordingService fs{"fs"};
    RecordingService store{"store"};
    std::vector<std::string> host_commands;
    Router router;
};

TEST_F(RouterTest, SendsEachNameWhereItBelongs) {
    struct Case {
        const char* name;
        bool ok;
        const char* answer;
        const char* question;
    };
    // Names are not trimmed: a trailing space stays, giving two spaces before "not found". An
    // empty name still asks the authority, with "command ".
    const Case cases[] = {
        {"fs.read_dir", true, "\"fs\"", "operation fs.read_dir"},
        {"store.get", true, "\"store\"", "operation store.get"},
        {"list_displays", true, "[]", "command list_displays"},
        // A name with a dot whose prefix is no service is a host command like any other.
        {"window.set_title", false, "command window.set_title not found", "command window.set_title"},
        {"path_exists ", false, "command path_exists  not found", "command path_exists "},
        {"", false, "command  not found", "command "},
        // The service prefix is matched whole: "fsx" is not "fs".
        {"fsx.read_dir", false, "command fsx.read_dir not found", "command fsx.read_dir"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        authority.asked.clear();
        Outcome outcome = dispatch(c.name);
        ASSERT_TRUE(outcome.reply);
        EXPECT_EQ(outcome.answers, 1);
        EXPECT_EQ(outcome.reply->ok, c.ok);
        EXPECT_EQ(outcome.reply->text, c.answer);
        // Exactly one question per call, whatever the outcome.
        EXPECT_EQ(authority.asked, std::vector<std::string>{c.question});
    }
    // Across all cases, only the two matching names reached a service, each with the service
    // prefix removed.
    EXPECT_EQ(fs.operations, std::vector<std::string>{"read_dir"});
    EXPECT_EQ(store.operations, std::vector<std::string>{"get"});
}

TEST_F(RouterTest, ARefusalNeverReachesTheServiceOrTheHost) {
    authority.refused = {"operation fs.read_dir", "command list_displays"};

    Outcome service_call = dispatch("fs.read_dir");
    ASSERT_TRUE(service_call.reply);
    EXPECT_FALSE(service_call.reply->ok);
    EXPECT_EQ(service_call.reply->text, "operation fs.read_dir refused");
    EXPECT_TRUE(fs.operations.empty());

    Outcome host_call = dispatch("list_displays");
    ASSERT_TRUE(host_call.reply);
    EXPECT_FALSE(host_call.reply->ok);
    // The handler was never called, since host_commands would have logged the name.
    EXPECT_TRUE(host_commands.empty());
}

TEST_F(RouterTest, APageThatIsNotLocalIsRefusedEverything) {
    // The list mixes a service operation, a dotted name with no service, a host command and an
    // unknown name. Every one must fail with its name in the message, before the authority is
    // asked.
    for (const char* name : {"fs.read_dir", "event.emit", "list_displays", "nothing"}) {
        SCOPED_TRACE(name);
        Outcome outcome = dispatch(name, false);
        ASSERT_TRUE(outcome.reply);
        EXPECT_FALSE(outcome.reply->ok);
        EXPECT_NE(outcome.reply->text.find(name), std::string::npos);
    }
    EXPECT_TRUE(authority.asked.empty());
    EXPECT_TRUE(fs.operations.empty());
    EXPECT_TRUE(host_commands.empty());
}

TEST_F(RouterTest, AServiceThatThrowsFailsTheCallOnce) {
    Outcome outcome = dispatch("fs.throws");
    ASSERT_TRUE(outcome.reply);
    EXPECT_EQ(outcome.answers, 1);
    EXPECT_FALSE(outcome.reply->ok);
    // The exception's message is carried into the single failure reply.
    EXPECT_EQ(outcome.reply->text, "command fs.throws failed: disk on fire");
}

TEST(RouterWithoutHandler, AnswersEveryHostCommandAsNotFound) {
    RecordingAuthority authority;
    // With a null handler, every host command is answered as not found.
    Router router(authority, nullptr);
    std::optional<Reply> reply;
    CommandCall call;
    call.name = "list_displays";
    // Marked local so the call passes the local check and reaches the handler path; the authority
    // refuses nothing.
    call.source.local = true;
    call.responder = Responder([&](Reply r) { reply = std::move(r); });
    router.dispatch(std::move(call));
    ASSERT_TRUE(reply);
    EXPECT_EQ(reply->text, "command list_displays not found");
}

} // namespace
} // namespace lumacast
