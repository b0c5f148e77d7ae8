#pragma once

#include "application.hpp"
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
