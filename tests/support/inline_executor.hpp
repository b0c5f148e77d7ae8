#pragma once

#include "framework/calls/command.hpp"
#include "framework/calls/service.hpp"

#include <memory>
#include <optional>
#include <string_view>

namespace lumacast::testing_support {

/// Runs background and main-thread work at once, on the calling thread.
class InlineExecutor : public Executor {
  public:
    void run_in_background(std::function<void()> work) override { work(); }
    void run_on_main(std::function<void()> work) override { work(); }
};

/// Calls one operation of a service from the page of `window` and gives back its answer
/// (nullopt when it gave none).
inline std::optional<Reply> call_service(Service& service, std::string_view operation, Payload args,
                                         std::string_view window = "operator") {
    // The answer may come after this returns (held work); it then lands in the shared slot.
    auto answer = std::make_shared<std::optional<Reply>>();
    CommandCall call;
    call.name = std::string(service.name()) + "." + std::string(operation);
    call.args = std::move(args);
    call.source =
        CallSource{std::string(window), std::string(window), "lumacast://localhost/index.html", true};
    call.responder = Responder([answer](Reply reply) { *answer = std::move(reply); }, "");
    service.call(operation, call);
    call.responder = Responder();
    return *answer;
}

} // namespace lumacast::testing_support
