#pragma once

#include "framework/calls/service.hpp"

#include <glib.h>

namespace lumacast::gtk {

/// Background work on a GLib thread pool; answers on the thread of the default main context.
class MainLoopExecutor : public Executor {
  public:
    MainLoopExecutor();
    ~MainLoopExecutor() override;
    MainLoopExecutor(const MainLoopExecutor&) = delete;
    MainLoopExecutor& operator=(const MainLoopExecutor&) = delete;

    void run_in_background(std::function<void()> work) override;
    /// Waits for the background work already queued and then runs later work on the
    /// calling thread, so nothing runs behind the back of services that are going away.
    void finish_background_work();
    void run_on_main(std::function<void()> work) override;

  private:
    GThreadPool* m_pool = nullptr;
};

} // namespace lumacast::gtk
