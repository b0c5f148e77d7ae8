#include "framework/command.hpp"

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

TEST(ReadCallText, RefusesWhatIsNotACall) {
    for (const char* text : {"", "path_exists", "\"path_exists\"", "[]", "null", "{\"args\":{}}",
                             "{\"cmd\":5}", "{\"cmd\":\"x\"", "{\"cmd\":\"x\"} {}"}) {
        auto call = read_call_text(text);
        EXPECT_FALSE(call) << text;
        if (!call) {
            EXPECT_FALSE(call.error().message.empty());
        }
    }
}

} // namespace
} // namespace lumacast
