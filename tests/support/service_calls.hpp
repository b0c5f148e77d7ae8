#pragma once

#include "tests/support/inline_executor.hpp"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <string_view>

namespace lumacast::testing_support {

/// Calls one operation of a service, which must answer; a missing answer fails the test and
/// reads as the failure "no answer".
inline Reply expect_answer(Service& service, std::string_view operation, Payload args) {
    auto reply = call_service(service, operation, std::move(args));
    EXPECT_TRUE(reply) << operation << " gave no answer";
    return reply.value_or(Reply::failure("no answer"));
}

/// Calls one operation of a service, which must succeed; gives back the parsed answer, or
/// null when it failed.
inline nlohmann::ordered_json expect_success(Service& service, std::string_view operation,
                                             nlohmann::ordered_json args) {
    Reply reply = expect_answer(service, operation, std::move(args));
    EXPECT_TRUE(reply.ok) << operation << ": " << reply.text;
    return reply.ok ? nlohmann::ordered_json::parse(reply.text) : nlohmann::ordered_json();
}

} // namespace lumacast::testing_support
