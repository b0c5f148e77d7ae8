#pragma once

#include "context.hpp"
#include "result.hpp"

#include <memory>

namespace lumacast {

class AppBuilder;

/// A built application: its windows, services and loop. Made by `AppBuilder::build`; the
/// windowing backend (framework/gtk/application.cpp) defines it.
class Application {
  public:
    class Impl;
    /// Opens the windowing system and prepares everything the loop needs from the context
    /// and what the builder collected.
    static Result<Application> create(AppContext context, const AppBuilder& builder);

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

} // namespace lumacast
