#pragma once

#include "framework/calls/command.hpp"
#include "framework/values/result.hpp"

#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace lumacast {

/// Runs work off the main thread and brings answers back to it. The GTK backend uses a
/// worker pool and the main loop; tests run everything inline.
class Executor {
  public:
    virtual ~Executor() = default;
    virtual void run_in_background(std::function<void()> work) = 0;
    virtual void run_on_main(std::function<void()> work) = 0;
};

/// A host service: a named group of operations that pages call as "service.operation".
class Service {
  public:
    virtual ~Service() = default;
    /// The service's name, the part of an operation name before the dot ("fs", "store").
    virtual std::string_view name() const = 0;
    /// Runs one operation (the part after the dot). The call has passed the permission check.
    /// Answer through `call.responder`, on the main thread, exactly once.
    virtual void call(std::string_view operation, CommandCall& call) = 0;
    /// Script that every page runs at document start, before its own scripts ("" for none).
    virtual std::string page_script() const { return {}; }
    /// Told when the page of a window has gone: its web process ended, a new page took its
    /// place (a reload) or its window closed. What the service keeps for that page's calls
    /// may go with it.
    virtual void page_ended(std::string_view window_label) { (void)window_label; }
};

struct AppContext;

/// What a service may use while the application is built.
struct ServiceEnv {
    Executor& executor;
    const AppContext& context;
};

/// Makes a service when the application is built (services are registered before the
/// context exists). A failure ends the start-up.
using ServiceFactory = std::function<Result<std::unique_ptr<Service>>(ServiceEnv&)>;

} // namespace lumacast
