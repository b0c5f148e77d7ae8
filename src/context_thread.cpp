#include "src/context_thread.hpp"

#include <pthread.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <new>

namespace lumacast {

namespace {

struct ThreadWork {
    ContextBuilder build;
    EmbeddedContent content;
    AppContext context;
    bool failed = false;
};

void* context_thread_main(void* data) {
    auto* work = static_cast<ThreadWork*>(data);
    // The thread names itself, so the name is in place before any of its work runs.
    pthread_setname_np(pthread_self(), context_thread_name);
    try {
        work->build(std::move(work->content), work->context);
    } catch (const std::bad_alloc&) {
        // Running out of memory ends the process at once, as it would anywhere else.
        std::abort();
    } catch (const std::exception& error) {
        std::fprintf(stderr, "thread '%s' failed: %s\n", context_thread_name, error.what());
        work->failed = true;
    } catch (...) {
        std::fprintf(stderr, "thread '%s' failed\n", context_thread_name);
        work->failed = true;
    }
    return nullptr;
}

} // namespace

ContextThreadResult build_on_context_thread(ContextBuilder build, EmbeddedContent content, AppContext& out,
                                            std::size_t stack_size) {
    // std::thread cannot choose its stack size, so the thread is made through pthreads.
    pthread_attr_t attributes;
    pthread_attr_init(&attributes);
    int error = pthread_attr_setstacksize(&attributes, stack_size);

    ThreadWork work{build, std::move(content), {}, false};
    pthread_t thread{};
    if (error == 0)
        error = pthread_create(&thread, &attributes, context_thread_main, &work);
    pthread_attr_destroy(&attributes);
    if (error != 0)
        return {ContextOutcome::ThreadRefused, std::strerror(error)};

    pthread_join(thread, nullptr);
    if (work.failed)
        return {ContextOutcome::BuildFailed, {}};
    out = std::move(work.context);
    return {ContextOutcome::Built, {}};
}

} // namespace lumacast
