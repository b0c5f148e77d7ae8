#include "framework/services/unsupported_service.hpp"
#include "tests/support/inline_executor.hpp"

#include <gtest/gtest.h>

namespace lumacast {
namespace {

TEST(UnsupportedServices, CoverEveryGrantedServiceNobodyServes) {
    PermissionSet set;
    for (const char* name : {"fs.stat", "menu.new", "menu.popup", "tray.new", "event.emit"})
        set.allowed[OperationId::parse(name)] = {PermissionGrant{}};
    set.allowed[{"", "list_displays"}] = {PermissionGrant{}}; // a host command is no service

    auto services = unsupported_services(set, {"fs", "event"});
    ASSERT_EQ(services.size(), 2u);
    EXPECT_EQ(services[0]->name(), "menu");
    EXPECT_EQ(services[1]->name(), "tray");

    auto reply = testing_support::call_service(*services[0], "popup", nlohmann::ordered_json::object());
    ASSERT_TRUE(reply);
    EXPECT_FALSE(reply->ok);
    EXPECT_EQ(reply->text, "menu.popup is not supported");
}

} // namespace
} // namespace lumacast
