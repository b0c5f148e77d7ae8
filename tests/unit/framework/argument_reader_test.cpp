/*
 * Checks ArgumentReader, which reads typed members from a call's Payload and reports each failed
 * read as an ArgumentFault that a wording function from the caller turns into a message. The tests
 * pass plain_wording, so each expected string spells out the fault's kind, key, expectation and
 * found value, and shows what the reader decided. The first test runs one JSON object through
 * every read method. The second shows that JSON which is not an object simply has no keys, while a
 * BytesPayload makes the reads fail with a bytes fault.
 */
#include "framework/calls/argument_reader.hpp"

#include <gtest/gtest.h>

#include <string>

namespace lumacast {
namespace {

using json = nlohmann::ordered_json;

// Words every fault so that a test sees what the reader decided: its kind, key, expectation
// and the member it found.
std::string plain_wording(const ArgumentFault& fault) {
    // The array is indexed by the fault kind's integer value, so its order must follow the enum:
    // bytes, missing, wrong type, as the expected messages below confirm.
    const char* kinds[] = {"bytes", "missing", "wrong type"};
    std::string text = std::string(kinds[static_cast<int>(fault.kind)]) + " " + std::string(fault.key);
    // Bytes faults and the bare value read give no expectation, as in "bytes text" and "missing
    // absent", so the parenthesis is added only when an expectation is set.
    if (!fault.expected.empty())
        text += " (" + std::string(fault.expected) + ")";
    // Only wrong-type faults carry the member found, for example "found 1.5" for half; a missing
    // member has nothing to show.
    if (fault.found)
        text += " found " + fault.found->dump();
    return text;
}

// Success gives "= " and the value, so a bare "= " means an empty string was read rather than a
// fault.
std::string outcome(const Result<std::string>& read) {
    return read ? "= " + *read : read.error().message;
}

TEST(ArgumentReader, DecidesEachReadAndLeavesTheWordsToTheCaller) {
    // "huge" is the largest 64-bit unsigned value, which unsigned_number must return intact;
    // "minus" is negative, so it must fail the unsigned reads.
    const json args = {
        {"text", "a"},          {"empty", ""},   {"null", nullptr}, {"yes", true},
        {"count", 3},           {"minus", -2},   {"half", 1.5},     {"huge", 18446744073709551615u},
        {"object", {{"k", 1}}}, {"list", {1, 2}}};
    const Payload payload = args;
    ArgumentReader reader(payload, plain_wording);
    // Each read in the words of the wording above, or "= " and what it gave.
    auto text = [&](const char* key) { return outcome(reader.text(key, "a string")); };
    auto optional_text = [&](const char* key) {
        auto read = reader.optional_text(key, "a string");
        // There are three outcomes: the fault's message, "none" when the member is absent or null,
        // or "= " and the string.
        return !read ? read.error().message : *read ? "= " + **read : std::string("none");
    };
    // This generic lambda serves flag, integer and unsigned reads alike; a flag of true prints as
    // "= 1" because std::to_string receives the bool as an int.
    auto number = [](auto read) { return read ? "= " + std::to_string(*read) : read.error().message; };
    struct Case {
        std::string read;
        std::string expected;
    } cases[] = {
        {text("text"), "= a"},
        {text("empty"), "= "},
        {text("absent"), "missing absent (a string)"},
        {text("null"), "wrong type null (a string) found null"},
        {text("Text"), "missing Text (a string)"},
        {text("count"), "wrong type count (a string) found 3"},
        {optional_text("absent"), "none"},
        {optional_text("null"), "none"},
        {optional_text("empty"), "= "},
        {optional_text("list"), "wrong type list (a string) found [1,2]"},
        {number(reader.optional_flag("yes", "true or false", false)), "= 1"},
        {number(reader.optional_flag("absent", "true or false", true)), "= 1"},
        {number(reader.optional_flag("count", "true or false", true)),
         "wrong type count (true or false) found 3"},
        {number(reader.integer("minus", "an integer")), "= -2"},
        {number(reader.integer("half", "an integer")), "wrong type half (an integer) found 1.5"},
        {number(reader.integer("absent", "an integer")), "missing absent (an integer)"},
        {number(reader.unsigned_number("count", "zero or more")), "= 3"},
        {number(reader.unsigned_number("huge", "zero or more")), "= 18446744073709551615"},
        {number(reader.unsigned_number("minus", "zero or more")), "wrong type minus (zero or more) found -2"},
        {number(reader.optional_unsigned("null", "zero or more", 7)), "= 7"},
        {number(reader.optional_unsigned("half", "zero or more", 7)),
         "wrong type half (zero or more) found 1.5"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.read, c.expected);

    // optional_object yields an optional inside the result: the member when present, empty for
    // null, and a wrong-type fault for a list.
    auto object = reader.optional_object("object", "an object");
    ASSERT_TRUE(object);
    EXPECT_EQ(*object, json({{"k", 1}}));
    EXPECT_FALSE(*reader.optional_object("null", "an object"));
    EXPECT_EQ(reader.optional_object("list", "an object").error().message,
              "wrong type list (an object) found [1,2]");
    // Any value is a value, null too; only an absent one is missing.
    EXPECT_EQ(*reader.value("null"), json(nullptr));
    EXPECT_EQ(reader.value("absent").error().message, "missing absent");
}

TEST(ArgumentReader, ArgumentsThatAreNoObjectHoldNoKeysAndBytesNoneToRead) {
    for (const json& args : {json(nullptr), json::array({"text"}), json("text"), json(5)}) {
        SCOPED_TRACE(args.dump());
        const Payload payload = args;
        ArgumentReader reader(payload, plain_wording);
        EXPECT_FALSE(reader.is_object());
        EXPECT_EQ(outcome(reader.text("text", "a string")), "missing text (a string)");
        // On a non-object, member reports no fault and gives a null pointer, whereas text reports
        // the key as missing.
        EXPECT_EQ(*reader.member("text"), nullptr);
        EXPECT_FALSE(*reader.optional_text("text", "a string"));
    }
    // These bytes spell {} but are never parsed as JSON, so the reader does not see an object.
    const Payload bytes = BytesPayload{'{', '}'};
    ArgumentReader reader(bytes, plain_wording);
    EXPECT_FALSE(reader.is_object());
    EXPECT_EQ(outcome(reader.text("text", "a string")), "bytes text");
    EXPECT_EQ(reader.member("text").error().message, "bytes text");
    EXPECT_EQ(reader.optional_flag("flag", "true or false", false).error().message, "bytes flag");

    const Payload object = json::object();
    // An empty object still counts as an object.
    EXPECT_TRUE(ArgumentReader(object, plain_wording).is_object());
}

} // namespace
} // namespace lumacast
