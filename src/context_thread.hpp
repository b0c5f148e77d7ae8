#pragma once

#include "framework/context.hpp"
#include "framework/pages/embedded_content.hpp"

#include <cstddef>
#include <string>

namespace lumacast {

/// How building the context on its own thread ended.
enum class ContextOutcome { Built, ThreadRefused, BuildFailed };

struct ContextThreadResult {
    ContextOutcome outcome = ContextOutcome::Built;
    std::string error; // the system's error when the thread was refused
};

using ContextBuilder = void (*)(EmbeddedContent, AppContext&);

/// The context thread's name: it creates the generated application context.
inline constexpr const char* context_thread_name = "gen-app-context";
inline constexpr std::size_t context_thread_stack = 8 * 1024 * 1024;

/// Runs `build` on a thread of its own with a stack of `stack_size` bytes, moving `content`
/// into it, and waits for it. A build that throws reports its failure on standard error and
/// leaves `out` untouched.
ContextThreadResult build_on_context_thread(ContextBuilder build, EmbeddedContent content, AppContext& out,
                                            std::size_t stack_size = context_thread_stack);

} // namespace lumacast
