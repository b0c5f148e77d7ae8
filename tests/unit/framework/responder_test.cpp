/*
 * Checks Responder. Copies share one answer, only the first ok or fail reaches the callback, and a
 * call nobody answered gets its fallback text as a failure when the last copy is destroyed. A
 * default Responder has no callback and still reports answered after ok.
 */
#include "framework/calls/command.hpp"

#include <gtest/gtest.h>

#include <vector>

namespace lumacast {
namespace {

TEST(Responder, TheFirstAnswerOfAnyCopyWinsAndLaterOnesAreDropped) {
    std::vector<Reply> replies;
    {
        Responder responder([&](Reply reply) { replies.push_back(std::move(reply)); });
        // The copy shares state with the original, so answering through it marks the original as
        // answered.
        Responder copy = responder;
        EXPECT_FALSE(copy.answered());
        copy.ok("1");
        EXPECT_TRUE(responder.answered());
        responder.fail("late");
        // Both late answers are dropped, and because an answer was given, leaving the scope sends
        // no fallback.
        copy.ok("2");
    }
    ASSERT_EQ(replies.size(), 1u);
    EXPECT_TRUE(replies[0].ok);
    EXPECT_EQ(replies[0].text, "1");
}

TEST(Responder, ACallNobodyAnsweredGetsTheFallbackWhenTheLastCopyGoes) {
    std::vector<Reply> replies;
    {
        Responder responder([&](Reply reply) { replies.push_back(std::move(reply)); }, "dropped");
        { Responder copy = responder; }
        EXPECT_TRUE(replies.empty());
    }
    ASSERT_EQ(replies.size(), 1u);
    EXPECT_FALSE(replies[0].ok);
    EXPECT_EQ(replies[0].text, "dropped");
}

TEST(Responder, AnEmptyResponderIgnoresAnswers) {
    Responder responder;
    responder.ok("1");
    EXPECT_TRUE(responder.answered());
}

} // namespace
} // namespace lumacast
