#pragma once

#include "framework/application.hpp"
#include "framework/calls/command.hpp"
#include "framework/calls/service.hpp"
#include "framework/context.hpp"
#include "framework/platform/platform.hpp"
#include "framework/values/result.hpp"

#include <functional>
#include <memory>
#include <vector>

namespace lumacast {

/// The start-up hook: runs once, after every window of the configuration exists.
using SetupHook = std::function<Status(AppHandle&)>;

/// Runs on the main loop after a display has gone away, once for each display, with the display
/// as it was. Nothing is called for displays that come or change.
using DisplayRemovedHook = std::function<void(AppHandle&, const Display& removed)>;

/// Collects what an application is made of, then builds it from the application context.
class AppBuilder {
  public:
    AppBuilder();

    /// Services are made, in the order they were added, when the application is built.
    AppBuilder& add_service(ServiceFactory factory);
    AppBuilder& set_setup(SetupHook hook);
    AppBuilder& set_command_handler(CommandHandler handler);
    AppBuilder& set_display_removed(DisplayRemovedHook hook);

    /// Opens the windowing system and prepares everything the loop needs. The windows
    /// themselves are created when the loop has started.
    Result<Application> build(AppContext context);

    const std::vector<ServiceFactory>& services() const { return m_services; }
    const SetupHook& setup() const { return m_setup; }
    const CommandHandler& command_handler() const { return m_command_handler; }
    const DisplayRemovedHook& display_removed() const { return m_display_removed; }

  private:
    std::vector<ServiceFactory> m_services;
    SetupHook m_setup;
    CommandHandler m_command_handler;
    DisplayRemovedHook m_display_removed;
};

} // namespace lumacast
