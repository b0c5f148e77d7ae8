#pragma once

#include "command.hpp"
#include "context.hpp"
#include "platform.hpp"
#include "result.hpp"
#include "service.hpp"

#include <functional>
#include <memory>
#include <vector>

namespace lumacast {

/// The start-up hook: runs once, after every window of the configuration exists.
using SetupHook = std::function<Status(AppHandle&)>;

/// A built application: its windows, services and loop. Made by `AppBuilder::build`.
class Application {
  public:
    class Impl;
    explicit Application(std::unique_ptr<Impl> impl);
    Application(Application&&) noexcept;
    Application& operator=(Application&&) noexcept;
    ~Application();

    /// Runs the loop until the last window has closed and answers the loop's exit code.
    int run_loop();
    /// Runs the loop, then ends the process with the loop's exit code.
    [[noreturn]] void run();

  private:
    std::unique_ptr<Impl> m_impl;
};

/// Collects what an application is made of, then builds it from the application context.
class AppBuilder {
  public:
    AppBuilder();

    /// Services are made, in the order they were added, when the application is built.
    AppBuilder& add_service(ServiceFactory factory);
    AppBuilder& set_setup(SetupHook hook);
    AppBuilder& set_command_handler(CommandHandler handler);

    /// Opens the windowing system and prepares everything the loop needs. The windows
    /// themselves are created when the loop has started.
    Result<Application> build(AppContext context);

    const std::vector<ServiceFactory>& services() const { return m_services; }
    const SetupHook& setup() const { return m_setup; }
    const CommandHandler& command_handler() const { return m_command_handler; }

  private:
    std::vector<ServiceFactory> m_services;
    SetupHook m_setup;
    CommandHandler m_command_handler;
};

} // namespace lumacast
