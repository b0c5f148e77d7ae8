#include "framework/app_builder.hpp"

namespace lumacast {

// The defaults: a start-up hook that does nothing, a command handler that takes no command, so
// every host command is answered as not found, and no reaction to a display going away.
AppBuilder::AppBuilder()
    : m_setup([](AppHandle&) { return success(); }), m_command_handler([](CommandCall&) { return false; }),
      m_display_removed([](AppHandle&, const Display&) {}) {}

AppBuilder& AppBuilder::add_service(ServiceFactory factory) {
    m_services.push_back(std::move(factory));
    return *this;
}

AppBuilder& AppBuilder::set_setup(SetupHook hook) {
    m_setup = std::move(hook);
    return *this;
}

AppBuilder& AppBuilder::set_command_handler(CommandHandler handler) {
    m_command_handler = std::move(handler);
    return *this;
}

AppBuilder& AppBuilder::set_display_removed(DisplayRemovedHook hook) {
    m_display_removed = std::move(hook);
    return *this;
}

Result<Application> AppBuilder::build(AppContext context) {
    if (!context.content)
        return Error{"the application context holds no pages"};
    return Application::create(std::move(context), *this);
}

} // namespace lumacast
