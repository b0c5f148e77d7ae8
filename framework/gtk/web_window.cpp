#include "framework/gtk/web_window.hpp"

#include "framework/pages/page_address.hpp"

#include "framework/gtk/compositing.hpp"
#include "framework/gtk/gtk_window_ops.hpp"

#include <cmath>
#include <cstdio>
#include <exception>
#include <utility>

namespace lumacast::gtk {

namespace {

// Every page call arrives under this handler name.
constexpr const char* message_handler = "lumacast";

int logical(double pixels) {
    return static_cast<int>(std::lround(pixels));
}

GdkRGBA to_gdk(const Rgba& colour) {
    return GdkRGBA{colour.red / 255.0, colour.green / 255.0, colour.blue / 255.0, colour.alpha / 255.0};
}

// The whole text of a string the page sent. The engine's UTF-8 of a string ends at an
// unpaired surrogate, and a C string at a NUL, so "path_exists\ud800junk" would read as
// "path_exists"; its JSON text holds the whole string, an unpaired surrogate as an escape.
Result<std::string> text_of(JSCValue* string, std::string_view what) {
    g_autofree char* json = jsc_value_to_json(string, 0);
    if (!json)
        return Error{std::string(what) + " cannot be read"};
    return read_page_string(json, what);
}

// A call as the page sent it: {cmd, args}, as JSON text or as an object. The bridge sends
// text, because WebKit carries an object across with its members in an order of its own and
// an event's payload would reach its listeners re-ordered. The arguments are read as JSON:
// the engine hands the host a typed array as a plain object of its elements, so no raw bytes
// arrive here.
Result<CommandCall> read_call(JSCValue* message) {
    if (jsc_value_is_string(message)) {
        auto text = text_of(message, "a page call");
        if (!text)
            return text.error();
        return read_call_text(*text);
    }
    // An object comes from the dialog service's page script, whose alert and confirm post
    // their {cmd, args} as they are.
    if (!jsc_value_is_object(message))
        return Error{"a page call must be an object {cmd, args}"};
    g_autoptr(JSCValue) command = jsc_value_object_get_property(message, "cmd");
    if (!jsc_value_is_string(command))
        return Error{"a page call must name its command in `cmd`"};
    auto name = text_of(command, "the command name of a page call");
    if (!name)
        return name.error();

    CommandCall call;
    call.name = std::move(*name);
    g_autoptr(JSCValue) args = jsc_value_object_get_property(message, "args");
    if (!jsc_value_is_undefined(args)) {
        g_autofree char* json = jsc_value_to_json(args, 0);
        // A value that JSON cannot hold (a function, a cycle) arrives as no text at all.
        if (!json)
            return Error{"the arguments of " + call.name + " cannot be sent as JSON"};
        Result<Payload> read = read_args_text(call.name, json);
        if (!read)
            return read.error();
        call.args = std::move(*read);
    }
    return call;
}

// Sends one answer back to the page. WebKit objects live on the main thread, so an answer
// given elsewhere (a dropped responder on a worker) is carried over to it. A success goes
// as its JSON text, which the page's bridge parses: WebKit carries one string across for a
// fraction of what it spends taking the value apart in this process and building it again
// in the page's, member by member, and the text keeps the order of an object's members.
void answer(WebKitScriptMessageReply* reply, JSCContext* js, const Reply& result) {
    if (result.ok) {
        g_autoptr(JSCValue) value = jsc_value_new_string(js, result.text.c_str());
        webkit_script_message_reply_return_value(reply, value);
    } else {
        webkit_script_message_reply_return_error_message(reply, result.text.c_str());
    }
}

struct PendingReply {
    WebKitScriptMessageReply* reply;
    JSCContext* js;
    Reply result;
};

gboolean answer_on_main_cb(gpointer data) {
    auto* pending = static_cast<PendingReply*>(data);
    answer(pending->reply, pending->js, pending->result);
    webkit_script_message_reply_unref(pending->reply);
    g_object_unref(pending->js);
    delete pending;
    return G_SOURCE_REMOVE;
}

} // namespace

Result<std::unique_ptr<WebWindow>> WebWindow::create(const WindowDefinition& definition, WindowEnv& env) {
    std::unique_ptr<WebWindow> window(new WebWindow(definition.label, env));
    try {
        window->build(definition);
    } catch (const std::exception& error) {
        return Error{"cannot create the window " + definition.label + ": " + error.what()};
    }
    return window;
}

void WebWindow::build(const WindowDefinition& definition) {
    // Each view has its own content manager, so a page call tells which window made it.
    WebKitUserContentManager* content = webkit_user_content_manager_new();
    g_autoptr(WebKitUserScript) script =
        webkit_user_script_new(m_env.start_script.c_str(), WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
                               WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, nullptr, nullptr);
    webkit_user_content_manager_add_script(content, script);
    webkit_user_content_manager_register_script_message_handler_with_reply(content, message_handler, nullptr);
    g_signal_connect(content, "script-message-with-reply-received::lumacast", G_CALLBACK(message_cb), this);

    // Media may start with sound without a gesture: the output window plays what the operator
    // chose in the other window.
    g_autoptr(WebKitWebsitePolicies) policies =
        webkit_website_policies_new_with_policies("autoplay", WEBKIT_AUTOPLAY_ALLOW, nullptr);

    m_view =
        WEBKIT_WEB_VIEW(g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", m_env.web_context,
                                     "user-content-manager", content, "website-policies", policies,
                                     "is-controlled-by-automation", m_env.controlled_by_automation, nullptr));
    g_object_unref(content);
    g_signal_connect(m_view, "decide-policy", G_CALLBACK(decide_policy_cb), this);
    g_signal_connect(m_view, "web-process-terminated", G_CALLBACK(web_process_terminated_cb), this);
    g_signal_connect(m_view, "load-changed", G_CALLBACK(load_changed_cb), this);

    WebKitSettings* settings = webkit_web_view_get_settings(m_view);
    apply_compositing(settings);
    if (definition.user_agent)
        webkit_settings_set_user_agent(settings, definition.user_agent->c_str());
    if (definition.devtools.value_or(false))
        webkit_settings_set_enable_developer_extras(settings, TRUE);
    if (!definition.accelerated_compositing)
        webkit_settings_set_hardware_acceleration_policy(settings, WEBKIT_HARDWARE_ACCELERATION_POLICY_NEVER);
    if (definition.javascript_disabled)
        webkit_settings_set_enable_javascript(settings, FALSE);

    m_window = GTK_WINDOW(gtk_window_new(GTK_WINDOW_TOPLEVEL));
    gtk_window_set_title(m_window, definition.title.c_str());
    gtk_window_set_default_size(m_window, logical(definition.width), logical(definition.height));
    if (definition.min_width || definition.min_height || definition.max_width || definition.max_height) {
        GdkGeometry hints{};
        int mask = 0;
        if (definition.min_width || definition.min_height) {
            hints.min_width = logical(definition.min_width.value_or(0));
            hints.min_height = logical(definition.min_height.value_or(0));
            mask |= GDK_HINT_MIN_SIZE;
        }
        if (definition.max_width || definition.max_height) {
            hints.max_width = definition.max_width ? logical(*definition.max_width) : G_MAXINT;
            hints.max_height = definition.max_height ? logical(*definition.max_height) : G_MAXINT;
            mask |= GDK_HINT_MAX_SIZE;
        }
        gtk_window_set_geometry_hints(m_window, nullptr, &hints, static_cast<GdkWindowHints>(mask));
    }
    gtk_window_set_resizable(m_window, definition.resizable);
    gtk_window_set_decorated(m_window, definition.decorations);
    gtk_window_set_deletable(m_window, definition.closable);
    gtk_window_set_keep_above(m_window, definition.always_on_top);
    gtk_window_set_keep_below(m_window, definition.always_on_bottom);
    gtk_window_set_skip_taskbar_hint(m_window, definition.skip_taskbar);
    gtk_window_set_skip_pager_hint(m_window, definition.skip_taskbar);
    gtk_window_set_accept_focus(m_window, definition.focusable);
    gtk_window_set_focus_on_map(m_window, definition.focus && definition.focusable);
    if (m_env.icon)
        gtk_window_set_icon(m_window, m_env.icon);
    if (definition.center)
        gtk_window_set_position(m_window, GTK_WIN_POS_CENTER);
    else if (definition.x && definition.y)
        gtk_window_move(m_window, logical(*definition.x), logical(*definition.y));

    if (definition.background_color) {
        // The colour shows before the page draws: on the window behind the view and as the
        // view's own background.
        GdkRGBA colour = to_gdk(*definition.background_color);
        webkit_web_view_set_background_color(m_view, &colour);
        g_autofree char* css = g_strdup_printf(
            "window { background-color: rgba(%d, %d, %d, %f); }", definition.background_color->red,
            definition.background_color->green, definition.background_color->blue, colour.alpha);
        m_background = gtk_css_provider_new();
        gtk_css_provider_load_from_data(m_background, css, -1, nullptr);
        gtk_style_context_add_provider(gtk_widget_get_style_context(GTK_WIDGET(m_window)),
                                       GTK_STYLE_PROVIDER(m_background),
                                       GTK_STYLE_PROVIDER_PRIORITY_APPLICATION);
    }

    gtk_container_add(GTK_CONTAINER(m_window), GTK_WIDGET(m_view));
    g_signal_connect(m_window, "destroy", G_CALLBACK(destroy_cb), this);
    m_ops = make_window_ops(m_window);

    if (definition.maximized)
        gtk_window_maximize(m_window);
    if (definition.fullscreen)
        gtk_window_fullscreen(m_window);

    m_page = page_address(definition.url);
    webkit_web_view_load_uri(m_view, m_page.c_str());
    gtk_widget_show(GTK_WIDGET(m_view));
    if (definition.visible) {
        gtk_widget_show(GTK_WIDGET(m_window));
        if (definition.focus)
            gtk_window_present(m_window);
    } else {
        gtk_widget_realize(GTK_WIDGET(m_window));
    }
}

WebWindow::~WebWindow() {
    stop_watching_view();
    if (m_window) {
        g_signal_handlers_disconnect_by_data(m_window, this);
        gtk_widget_destroy(GTK_WIDGET(m_window));
    }
    if (m_background)
        g_object_unref(m_background);
}

void WebWindow::deliver(std::string_view event, const nlohmann::ordered_json& payload) {
    if (!m_view)
        return;
    // Both values go in as JSON text, which is also a valid script literal.
    std::string script =
        "window.__LUMACAST__.deliver(" + nlohmann::json(event).dump() + ", " + payload.dump() + ")";
    webkit_web_view_evaluate_javascript(m_view, script.c_str(), static_cast<gssize>(script.size()), nullptr,
                                        nullptr, nullptr, nullptr, nullptr);
}

gboolean WebWindow::message_cb(WebKitUserContentManager*, JSCValue* message, WebKitScriptMessageReply* reply,
                               gpointer data) {
    auto* self = static_cast<WebWindow*>(data);
    try {
        auto call = read_call(message);
        if (!call) {
            webkit_script_message_reply_return_error_message(reply, call.error().message.c_str());
            return TRUE;
        }

        const char* uri = self->m_view ? webkit_web_view_get_uri(self->m_view) : nullptr;
        call->source = CallSource{self->m_label, self->m_label, uri ? uri : "", is_page_address(uri)};

        WebKitScriptMessageReply* held = webkit_script_message_reply_ref(reply);
        JSCContext* js = JSC_CONTEXT(g_object_ref(jsc_value_get_context(message)));
        call->responder = Responder(
            [held, js](Reply result) {
                g_main_context_invoke(nullptr, answer_on_main_cb,
                                      new PendingReply{held, js, std::move(result)});
            },
            "command " + call->name + " was dropped without an answer");
        self->m_env.dispatch(std::move(*call));
    } catch (const std::exception& error) {
        std::fprintf(stderr, "lumacast: a page call failed: %s\n", error.what());
    }
    return TRUE;
}

gboolean WebWindow::decide_policy_cb(WebKitWebView*, WebKitPolicyDecision* decision,
                                     WebKitPolicyDecisionType type, gpointer) {
    switch (type) {
    case WEBKIT_POLICY_DECISION_TYPE_NAVIGATION_ACTION: {
        // The windows show our own pages only: every other address is refused.
        auto* navigation = WEBKIT_NAVIGATION_POLICY_DECISION(decision);
        WebKitURIRequest* request = webkit_navigation_action_get_request(
            webkit_navigation_policy_decision_get_navigation_action(navigation));
        if (is_page_address(webkit_uri_request_get_uri(request)))
            webkit_policy_decision_use(decision);
        else
            webkit_policy_decision_ignore(decision);
        return TRUE;
    }
    case WEBKIT_POLICY_DECISION_TYPE_NEW_WINDOW_ACTION:
        webkit_policy_decision_ignore(decision);
        return TRUE;
    default:
        return FALSE;
    }
}

void WebWindow::web_process_terminated_cb(WebKitWebView*, WebKitWebProcessTerminationReason reason,
                                          gpointer data) {
    auto* self = static_cast<WebWindow*>(data);
    ProcessEnd why = ProcessEnd::Crashed;
    if (reason == WEBKIT_WEB_PROCESS_EXCEEDED_MEMORY_LIMIT)
        why = ProcessEnd::ExceededMemoryLimit;
    else if (reason == WEBKIT_WEB_PROCESS_TERMINATED_BY_API)
        why = ProcessEnd::Requested;
    try {
        // The view shows its last frame and takes no input until a new process loads the
        // page; the load waits for the engine to finish with the process that ended.
        switch (self->m_env.process_ended(self->m_label, why)) {
        case PageRecovery::Action::Reload:
            if (!self->m_load_page_source)
                self->m_load_page_source = g_idle_add(load_page_cb, self);
            break;
        case PageRecovery::Action::GiveUp:
            // No process draws the page again: the window shows its own background in place
            // of the frame the view would keep for good.
            gtk_widget_hide(GTK_WIDGET(self->m_view));
            break;
        case PageRecovery::Action::None:
            break;
        }
    } catch (const std::exception& error) {
        std::fprintf(stderr, "lumacast: %s\n", error.what());
    }
}

void WebWindow::load_changed_cb(WebKitWebView*, WebKitLoadEvent event, gpointer data) {
    auto* self = static_cast<WebWindow*>(data);
    // The page before lives on until the new one is committed: it may still call the host
    // while the new one loads.
    if (event != WEBKIT_LOAD_COMMITTED)
        return;
    if (!std::exchange(self->m_page_shown, true) || !self->m_env.page_replaced)
        return;
    try {
        self->m_env.page_replaced(self->m_label);
    } catch (const std::exception& error) {
        std::fprintf(stderr, "lumacast: %s\n", error.what());
    }
}

gboolean WebWindow::load_page_cb(gpointer data) {
    auto* self = static_cast<WebWindow*>(data);
    self->m_load_page_source = 0;
    if (self->m_view)
        webkit_web_view_load_uri(self->m_view, self->m_page.c_str());
    return G_SOURCE_REMOVE;
}

void WebWindow::stop_watching_view() {
    // A view that goes with its window ends its web process too: that is no crash.
    if (m_view)
        g_signal_handlers_disconnect_by_data(m_view, this);
    if (m_load_page_source) {
        g_source_remove(m_load_page_source);
        m_load_page_source = 0;
    }
}

void WebWindow::destroy_cb(GtkWidget*, gpointer data) {
    auto* self = static_cast<WebWindow*>(data);
    self->stop_watching_view();
    self->m_ops.reset();
    self->m_window = nullptr;
    self->m_view = nullptr;
    // The owner may delete this window from the callback, so nothing is touched after it.
    self->m_env.closed(self->m_label);
}

} // namespace lumacast::gtk
