// The GTK backend of the application: the loop, the windows and what they share.
#include "framework/application.hpp"
#include "framework/app_builder.hpp"
#include "framework/calls/event_bus.hpp"
#include "framework/calls/router.hpp"
#include "framework/pages/page_recovery.hpp"
#include "framework/services/unsupported_service.hpp"

#include "framework/gtk/automation.hpp"
#include "framework/gtk/gdk_displays.hpp"
#include "framework/gtk/gobject_ptr.hpp"
#include "framework/gtk/main_loop_executor.hpp"
#include "framework/gtk/native_windows.hpp"
#include "framework/gtk/page_scheme.hpp"
#include "framework/gtk/web_data.hpp"
#include "framework/gtk/web_window.hpp"

#include "framework/localfile/local_file_server.hpp"
#include "framework/permissions/call_authority.hpp"

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <cstdio>
#include <cstdlib>
#include <exception>
#include <utility>

namespace lumacast {

using gtk::GObjectPtr;

// Owns everything the running application needs: the context, the services, the router and event
// bus, the web context and the windows. As AppHandle and NativeWindows, it lets the setup hook,
// the services and the display hook find windows by label. The window callbacks built in prepare()
// lead back into its window_closed, web_process_ended and page_ended.
class Application::Impl : public AppHandle, public gtk::NativeWindows {
  public:
    // The bus gets a delivery that looks the label up among the open windows; a label with no open
    // window drops the event.
    Impl(AppContext context, SetupHook setup)
        : m_context(std::move(context)), m_setup(std::move(setup)),
          m_bus(
              [this](std::string_view label, std::string_view event, const nlohmann::ordered_json& payload) {
                  if (gtk::WebWindow* window = find(label))
                      window->deliver(event, payload);
              }) {}

    ~Impl() override {
        // The monitor signal is disconnected and any pending idle source removed first, so GDK and
        // the loop cannot call into an object being destroyed.
        stop_watching_displays();
        // Windows go before the services their pages call, and those before the web context.
        m_windows.clear();
        m_router.reset();
        // Background work is finished after the router goes and before the services are destroyed.
        m_executor.finish_background_work();
        m_services.clear();
        if (m_loop)
            g_main_loop_unref(m_loop);
    }

    Status prepare(const AppBuilder& builder);
    int run_loop();

    // Returns null when no open window has the label.
    WindowOps* find_window(std::string_view label) override {
        gtk::WebWindow* window = find(label);
        return window ? window->ops() : nullptr;
    }

    GtkWindow* native_window(std::string_view label) override {
        gtk::WebWindow* window = find(label);
        return window ? window->window() : nullptr;
    }

    // Made on first use and kept for the application's lifetime.
    DisplayQueries& display_queries() override {
        if (!m_displays)
            m_displays = gtk::make_display_queries();
        return *m_displays;
    }

    // Returns the first window with the label whose native window still exists; closed windows
    // stay in m_windows but are never found.
    gtk::WebWindow* find(std::string_view label) {
        for (auto& window : m_windows) {
            if (window->label() == label && window->window())
                return window.get();
        }
        return nullptr;
    }

    // True while any window still has its native window.
    bool find_any_window_open() const {
        for (const auto& window : m_windows) {
            if (window->window())
                return true;
        }
        return false;
    }

  private:
    static gboolean ready_cb(gpointer self);
    static void monitor_removed_cb(GdkDisplay* display, GdkMonitor* monitor, gpointer self);
    static gboolean displays_removed_cb(gpointer self);
    void watch_displays();
    void stop_watching_displays();
    [[noreturn]] static void fatal(const std::string& message);
    void window_closed(const std::string& label);
    PageRecovery::Action web_process_ended(const std::string& label, ProcessEnd why);
    void page_ended(const std::string& label);

    AppContext m_context;
    SetupHook m_setup;
    // Empty when the builder gave no display hook; then no display signal is watched.
    DisplayRemovedHook m_display_removed;
    gtk::MainLoopExecutor m_executor;
    std::vector<std::unique_ptr<Service>> m_services;
    std::unique_ptr<CallAuthority> m_authority;
    // The bus is not in m_services: it is registered with the router separately and told about
    // ended pages directly.
    EventBus m_bus;
    PageRecovery m_recovery;
    std::unique_ptr<Router> m_router;
    std::unique_ptr<LocalFileServer> m_local_files;
    GObjectPtr<WebKitWebContext> m_web_context;
    GObjectPtr<GdkPixbuf> m_icon;
    // Filled by prepare() and handed to each window as it is created.
    gtk::WindowEnv m_env;
    std::unique_ptr<gtk::Automation> m_automation;
    std::vector<std::unique_ptr<gtk::WebWindow>> m_windows;
    std::unique_ptr<DisplayQueries> m_displays;
    GdkDisplay* m_watched_display = nullptr;
    gulong m_monitor_removed_handler = 0;
    std::vector<Display> m_removed_displays; // gone since the hook last ran
    // Id of the pending idle source that runs the display hook, or 0 when none is pending; it lets
    // many removals share one run.
    guint m_removed_source = 0;
    GMainLoop* m_loop = nullptr;
};

namespace {

// The script every page runs before its own: where the local files are, then each
// service's page functions.
std::string start_script(const std::string& local_file_prefix,
                         const std::vector<std::unique_ptr<Service>>& services) {
    // The prefix is JSON-encoded, so it forms a valid quoted script string whatever it contains.
    // Object.assign keeps any members the global already has.
    std::string script = "window.__LUMACAST__ = Object.assign(window.__LUMACAST__ || {}, {localFilePrefix: " +
                         nlohmann::json(local_file_prefix).dump() + "});\n";
    // Services add their scripts in registration order; empty ones add nothing.
    for (const auto& service : services) {
        std::string page_script = service->page_script();
        if (!page_script.empty())
            script += page_script + "\n";
    }
    return script;
}

// The default icon, when the context holds one of the size it claims. The pixels stay in
// the executable's read-only data.
GObjectPtr<GdkPixbuf> icon_from(const Icon& icon) {
    // The pixel buffer must hold exactly width × height × 4 bytes, which is 1024 for a 16 × 16
    // icon; the product is taken in std::size_t. A zero size or a mismatch gives no icon.
    if (icon.width == 0 || icon.height == 0 || icon.rgba.size() != std::size_t{icon.width} * icon.height * 4)
        return {};
    // No destroy function is passed, so the pixbuf never frees the pixels; the rowstride is four
    // bytes per pixel with no padding.
    return GObjectPtr<GdkPixbuf>::adopt(gdk_pixbuf_new_from_data(
        icon.rgba.data(), GDK_COLORSPACE_RGB, TRUE, 8, static_cast<int>(icon.width),
        static_cast<int>(icon.height), static_cast<int>(icon.width * 4), nullptr, nullptr));
}

} // namespace

// Runs once before the loop. The first failure returns an error and leaves the loop uncreated, so
// create() hands back no application.
Status Application::Impl::prepare(const AppBuilder& builder) {
    if (!gtk_init_check(nullptr, nullptr))
        return Error{"cannot open the display"};

    // The local-file server starts before the services, and its prefix goes into the start script.
    auto local_files = LocalFileServer::start(m_context.security.local_file_scope);
    if (!local_files)
        return Error{"cannot start the local-file server: " + local_files.error().message};
    m_local_files = std::move(*local_files);

    ServiceEnv env{m_executor, m_context};
    for (const ServiceFactory& factory : builder.services()) {
        Result<std::unique_ptr<Service>> service = factory(env);
        if (!service)
            return service.error();
        // A factory that succeeds without producing a service still fails the start-up.
        if (!*service)
            return Error{"a service could not be made"};
        m_services.push_back(std::move(*service));
    }

    // Services the permission set grants that nothing here offers answer "not supported".
    std::vector<std::string_view> served{m_bus.name()};
    for (const auto& service : m_services)
        served.push_back(service->name());
    for (auto& service : unsupported_services(m_context.permissions, served))
        m_services.push_back(std::move(service));

    m_display_removed = builder.display_removed();
    m_authority = make_call_authority(m_context);
    m_router = std::make_unique<Router>(*m_authority, builder.command_handler());
    // The bus is added first, and the router takes the first service whose name matches, so
    // "event." calls always reach the bus.
    m_router->add_service(m_bus);
    for (auto& service : m_services)
        m_router->add_service(*service);

    m_web_context = gtk::make_web_context(m_context.identity.identifier);
    // m_context.content is dereferenced here, so it must be set.
    gtk::register_page_scheme(m_web_context.get(), *m_context.content);

    m_icon = icon_from(m_context.default_icon);
    if (m_icon)
        gtk_window_set_default_icon(m_icon.get());

    m_env.web_context = m_web_context.get();
    // Built only after every service has been added, including the not-supported ones.
    m_env.start_script = start_script(m_local_files->url_prefix(), m_services);
    m_env.icon = m_icon.get();
    m_env.controlled_by_automation = gtk::automation_compiled_in();
    // Each call is stamped with this application as its handle before it is routed.
    m_env.dispatch = [this](CommandCall call) {
        call.app = this;
        m_router->dispatch(std::move(call));
    };
    m_env.closed = [this](const std::string& label) { window_closed(label); };
    m_env.process_ended = [this](const std::string& label, ProcessEnd why) {
        return web_process_ended(label, why);
    };
    // On a reload, the services in m_services are told that the page ended.
    m_env.page_replaced = [this](const std::string& label) { page_ended(label); };

    // The automation gets a function that lists the views of m_windows at the time it is called,
    // not at the time it is attached.
    m_automation = gtk::Automation::attach(m_web_context.get(), m_context.identity, [this] {
        std::vector<WebKitWebView*> views;
        for (const auto& window : m_windows) {
            if (window->view())
                views.push_back(window->view());
        }
        return views;
    });

    // Created here but run only by run_loop(); ready_cb and window_closed quit it.
    m_loop = g_main_loop_new(nullptr, FALSE);
    return success();
}

// std::_Exit runs no destructors and flushes no streams, so stderr is flushed first; the process
// ends with code 101.
void Application::Impl::fatal(const std::string& message) {
    std::fprintf(stderr, "lumacast: %s\n", message.c_str());
    std::fflush(stderr);
    std::_Exit(101);
}

// Runs once, when the loop starts. It creates the windows marked for creation in context order,
// runs the setup hook, then starts watching displays; any failure or exception along the way ends
// the process.
gboolean Application::Impl::ready_cb(gpointer data) {
    auto* self = static_cast<Impl*>(data);
    try {
        for (const WindowDefinition& definition : self->m_context.windows) {
            if (!definition.create)
                continue;
            auto window = gtk::WebWindow::create(definition, self->m_env);
            if (!window)
                fatal(window.error().message);
            self->m_windows.push_back(std::move(*window));
        }
        // The hook runs after the windows exist, so it can find them by label; no hook counts as
        // success.
        Status setup = self->m_setup ? self->m_setup(*self) : success();
        if (!setup)
            fatal("the start-up hook failed: " + setup.error().message);
        self->watch_displays();
    } catch (const std::exception& error) {
        fatal(std::string("start-up failed: ") + error.what());
    }
    // A configuration without windows has nothing to keep the loop for.
    if (!self->find_any_window_open())
        g_main_loop_quit(self->m_loop);
    return G_SOURCE_REMOVE;
}

// Watches only when a display hook was given and a default display exists.
void Application::Impl::watch_displays() {
    if (!m_display_removed)
        return;
    m_watched_display = gdk_display_get_default();
    if (m_watched_display)
        m_monitor_removed_handler =
            g_signal_connect(m_watched_display, "monitor-removed", G_CALLBACK(monitor_removed_cb), this);
}

// Resets both ids to 0, so a second call does nothing.
void Application::Impl::stop_watching_displays() {
    if (m_monitor_removed_handler)
        g_signal_handler_disconnect(m_watched_display, m_monitor_removed_handler);
    m_monitor_removed_handler = 0;
    if (m_removed_source)
        g_source_remove(m_removed_source);
    m_removed_source = 0;
}

// GDK emits the signal while it rebuilds its list of monitors, with the monitor as it was. The
// hook runs later from the loop, once GDK's list and its primary monitor are whole again, and
// never inside GDK's own event handling.
void Application::Impl::monitor_removed_cb(GdkDisplay*, GdkMonitor* monitor, gpointer data) {
    // Removals that arrive before the idle source runs share one run of the hook.
    auto* self = static_cast<Impl*>(data);
    self->m_removed_displays.push_back(gtk::display_of(monitor));
    if (!self->m_removed_source)
        self->m_removed_source = g_idle_add(displays_removed_cb, self);
}

gboolean Application::Impl::displays_removed_cb(gpointer data) {
    auto* self = static_cast<Impl*>(data);
    // Cleared before the hook runs, so a removal during the hook schedules a new run.
    // std::exchange empties the list first, so those removals land in that next batch. An
    // exception is printed and the rest of the batch is dropped.
    self->m_removed_source = 0;
    try {
        for (const Display& display : std::exchange(self->m_removed_displays, {}))
            self->m_display_removed(*self, display);
    } catch (const std::exception& error) {
        std::fprintf(stderr, "lumacast: a display went away and could not be dealt with: %s\n", error.what());
    }
    return G_SOURCE_REMOVE;
}

// The bus drops the window's listeners and the services let go of its page; closing the last open
// window quits the loop.
void Application::Impl::window_closed(const std::string& label) {
    m_bus.drop_window(label);
    page_ended(label);
    if (!find_any_window_open())
        g_main_loop_quit(m_loop);
}

// The page has gone with every call it was waiting on: each service lets go of what it kept
// for that page.
void Application::Impl::page_ended(const std::string& label) {
    for (auto& service : m_services)
        service->page_ended(label);
}

// The bus and the services forget the page before the recovery decides what the window does next;
// the recovery's message, if any, goes to stderr.
PageRecovery::Action Application::Impl::web_process_ended(const std::string& label, ProcessEnd why) {
    m_bus.page_ended(label);
    page_ended(label);
    PageRecovery::Decision decision = m_recovery.process_ended(label, why);
    if (!decision.message.empty()) {
        std::fprintf(stderr, "%s\n", decision.message.c_str());
        std::fflush(stderr);
    }
    return decision.action;
}

// Always returns 0 once the loop has quit.
int Application::Impl::run_loop() {
    // The windows come first, before any other event the loop has waiting.
    g_idle_add_full(G_PRIORITY_HIGH, ready_cb, this, nullptr);
    g_main_loop_run(m_loop);
    return 0;
}

Application::Application(std::unique_ptr<Impl> impl) : m_impl(std::move(impl)) {}
Application::Application(Application&&) noexcept = default;
Application& Application::operator=(Application&&) noexcept = default;
Application::~Application() = default;

int Application::run_loop() {
    return m_impl->run_loop();
}

// Never returns. Resetting the implementation runs the destructors in their order, every stream is
// then flushed, and _Exit skips static destructors and atexit handlers.
void Application::run() {
    int code = run_loop();
    // The services write what they keep open (the settings stores) as they go.
    m_impl.reset();
    std::fflush(nullptr);
    std::_Exit(code);
}

// When prepare() fails, the implementation is destroyed along with what it had set up, and only
// the error is returned.
Result<Application> Application::create(AppContext context, const AppBuilder& builder) {
    auto impl = std::make_unique<Impl>(std::move(context), builder.setup());
    Status prepared = impl->prepare(builder);
    if (!prepared)
        return prepared.error();
    return Application(std::move(impl));
}

} // namespace lumacast
