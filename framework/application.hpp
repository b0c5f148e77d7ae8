#pragma once

#include "framework/context.hpp"
#include "framework/values/result.hpp"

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

    /// Runs the loop until no window is left open and answers 0: that is the only way the loop
    /// ends, since a failure while the windows are made ends the process itself (code 101).
    int run_loop();
    /// Runs the loop, then ends the process with the code `run_loop` answered.
    [[noreturn]] void run();

  private:
    std::unique_ptr<Impl> m_impl;
};

} // namespace lumacast
