/*
 * Checks build_on_context_thread, which runs a builder on a thread of its own and reports the
 * outcome Built, BuildFailed or ThreadRefused. The builders below store what they saw of their
 * thread in file-scope globals, which the tests read once the call has returned. The tests cover
 * the thread's name and stack size, a throwing builder whose message goes to standard error while
 * the caller's context keeps its old values, and a stack size the system cannot grant.
 */
#include "src/context_thread.hpp"

#include <gtest/gtest.h>

#include <pthread.h>

#include <limits>
#include <stdexcept>

namespace lumacast {
namespace {

// What the builder saw of its own thread.
std::size_t seen_stack_size = 0;
std::string seen_thread_name;
std::size_t seen_files = 0;

void recording_builder(EmbeddedContent content, AppContext& out) {
    pthread_attr_t attributes;
    pthread_getattr_np(pthread_self(), &attributes);
    pthread_attr_getstacksize(&attributes, &seen_stack_size);
    pthread_attr_destroy(&attributes);
    // Linux caps thread names at 15 characters plus the NUL, so 16 bytes hold any name;
    // "gen-app-context" is exactly 15.
    char name[16] = {};
    pthread_getname_np(pthread_self(), name, sizeof name);
    seen_thread_name = name;
    seen_files = content.files.size();

    out.identity.product_name = "Lumacast";
    // The content is moved into the context so the caller can still count its files after the
    // thread is gone.
    out.content = std::make_unique<EmbeddedContent>(std::move(content));
}

void failing_builder(EmbeddedContent, AppContext& out) {
    // Set before the throw so the test can see whether a half-built context reaches the caller's
    // record.
    out.identity.product_name = "half-made";
    throw std::logic_error("invalid version: 0.1");
}

EmbeddedContent one_file() {
    EmbeddedContent content;
    content.files.push_back({"/index.html", {}});
    return content;
}

TEST(ContextThread, BuildsOnANamedThreadWithAnEightMebibyteStack) {
    AppContext context;
    ContextThreadResult result = build_on_context_thread(recording_builder, one_file(), context);
    ASSERT_EQ(result.outcome, ContextOutcome::Built);
    // At least 8 * 1024 * 1024 = 8388608 bytes; the system may round the requested size up, hence
    // not an exact match.
    EXPECT_GE(seen_stack_size, std::size_t{8 * 1024 * 1024});
    EXPECT_EQ(seen_thread_name, "gen-app-context");
    EXPECT_EQ(seen_files, 1u);
    EXPECT_EQ(context.identity.product_name, "Lumacast");
    ASSERT_TRUE(context.content);
    EXPECT_EQ(context.content->files.size(), 1u);
}

TEST(ContextThread, AFailedBuildIsReportedAndLeavesTheCallersRecordUntouched) {
    AppContext context;
    context.identity.product_name = "before";
    ::testing::internal::CaptureStderr();
    ContextThreadResult result = build_on_context_thread(failing_builder, one_file(), context);
    std::string report = ::testing::internal::GetCapturedStderr();
    EXPECT_EQ(result.outcome, ContextOutcome::BuildFailed);
    EXPECT_EQ(context.identity.product_name, "before");
    EXPECT_NE(report.find("gen-app-context"), std::string::npos);
    EXPECT_NE(report.find("invalid version: 0.1"), std::string::npos);
}

TEST(ContextThread, AThreadTheSystemRefusesGivesTheSystemsError) {
    AppContext context;
    // No system reserves this much address space for one stack.
    ContextThreadResult result = build_on_context_thread(recording_builder, one_file(), context,
                                                         std::numeric_limits<std::size_t>::max() / 2);
    EXPECT_EQ(result.outcome, ContextOutcome::ThreadRefused);
    EXPECT_FALSE(result.error.empty());
    // No builder ran, so the context never received content.
    EXPECT_FALSE(context.content);
}

} // namespace
} // namespace lumacast
