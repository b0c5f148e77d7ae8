#include "src/run.hpp"

#include "config/app_context.hpp"
#include "framework/app_builder.hpp"
#include "framework/gtk/dialog_service.hpp"
#include "framework/services/fs_service.hpp"
#include "framework/services/store_service.hpp"
#include "src/context_thread.hpp"
#include "src/embedded_pages.hpp"
#include "src/invoke_handler.hpp"
#include "src/on_display_removed.hpp"
#include "src/on_setup.hpp"

#include <cstdio>
#include <cstdlib>
#include <string>

namespace lumacast {

namespace {

[[noreturn]] void fail_start(const std::string& message) {
    std::fprintf(stderr, "%s\n", message.c_str());
    std::fflush(stderr);
    std::_Exit(101);
}

} // namespace

void run() {
    // The host's one memory: where it last placed the output window. It outlives the
    // application built below, whose hooks and command handler write into it.
    PlacementRecord placements;
    AppBuilder builder;
    // The host's services, in this order: dialogs, file system, settings store.
    builder.add_service(gtk::make_dialog_service());
    builder.add_service(make_fs_service());
    builder.add_service(make_store_service());

    builder.set_setup([&placements](AppHandle& app) { return on_setup(app, placements); });
    builder.set_command_handler(
        [&placements](CommandCall& call) { return invoke_handler(call, placements); });
    // Which display went does not matter: the output is placed again after every removal.
    builder.set_display_removed(
        [&placements](AppHandle& app, const Display&) { on_display_removed(app, placements); });

    AppContext context;
    ContextThreadResult built = build_on_context_thread(build_context, embedded_pages(), context);
    switch (built.outcome) {
    case ContextOutcome::Built:
        break;
    case ContextOutcome::ThreadRefused:
        fail_start("unable to create thread with 8MiB stack: " + built.error);
    case ContextOutcome::BuildFailed:
        fail_start("the generated application context failed during its creation");
    }

    auto application = builder.build(std::move(context));
    if (!application)
        fail_start("error while running the application: " + application.error().message);
    application->run();
}

} // namespace lumacast
