#include "framework/gtk/main_loop_executor.hpp"

#include <cstdio>
#include <exception>

namespace lumacast::gtk {

namespace {

using Work = std::function<void()>;

// Work handed to GLib must not let an exception out into C frames.
void run_guarded(Work& work) {
    try {
        work();
    } catch (const std::exception& error) {
        std::fprintf(stderr, "lumacast: a task failed: %s\n", error.what());
    } catch (...) {
        std::fprintf(stderr, "lumacast: a task failed\n");
    }
}

void pool_work_cb(gpointer data, gpointer) {
    auto* work = static_cast<Work*>(data);
    run_guarded(*work);
    delete work;
}

gboolean main_work_cb(gpointer data) {
    run_guarded(*static_cast<Work*>(data));
    return G_SOURCE_REMOVE;
}

void delete_work_cb(gpointer data) {
    delete static_cast<Work*>(data);
}

} // namespace

MainLoopExecutor::MainLoopExecutor() {
    // Blocking file and dialog work shares a handful of threads; none holds the windows.
    m_pool = g_thread_pool_new(pool_work_cb, nullptr, 4, FALSE, nullptr);
}

MainLoopExecutor::~MainLoopExecutor() {
    finish_background_work();
}

void MainLoopExecutor::finish_background_work() {
    // Lets queued work finish, so no task outlives the services it points into.
    if (m_pool)
        g_thread_pool_free(m_pool, FALSE, TRUE);
    m_pool = nullptr;
}

void MainLoopExecutor::run_in_background(std::function<void()> work) {
    if (!m_pool) {
        run_guarded(work);
        return;
    }
    g_thread_pool_push(m_pool, new Work(std::move(work)), nullptr);
}

void MainLoopExecutor::run_on_main(std::function<void()> work) {
    g_main_context_invoke_full(nullptr, G_PRIORITY_DEFAULT, main_work_cb, new Work(std::move(work)),
                               delete_work_cb);
}

} // namespace lumacast::gtk
