#pragma once

#include "framework/calls/command.hpp"
#include "framework/context.hpp"
#include "framework/pages/page_recovery.hpp"
#include "framework/platform/platform.hpp"

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <functional>
#include <memory>
#include <string>

namespace lumacast::gtk {

/// What every window shares: the web context, the script every page runs first, the icon.
struct WindowEnv {
    WebKitWebContext* web_context = nullptr;
    std::string start_script;
    GdkPixbuf* icon = nullptr; // may be null
    bool controlled_by_automation = false;
    /// Takes every page call of every window.
    std::function<void(CommandCall)> dispatch;
    /// Told when a window has been destroyed.
    std::function<void(const std::string& label)> closed;
    /// Told when a window's web process has ended while the window stays; answers what the
    /// window does with its page.
    std::function<PageRecovery::Action(const std::string& label, ProcessEnd why)> process_ended;
    /// Told when a window shows a new page in place of the one before (a reload): what the
    /// page before held goes with it.
    std::function<void(const std::string& label)> page_replaced;
};

/// One GTK window holding one web view, made from a window definition.
class WebWindow {
  public:
    static Result<std::unique_ptr<WebWindow>> create(const WindowDefinition& definition, WindowEnv& env);
    ~WebWindow();
    WebWindow(const WebWindow&) = delete;
    WebWindow& operator=(const WebWindow&) = delete;

    const std::string& label() const { return m_label; }
    GtkWindow* window() const { return m_window; }
    WebKitWebView* view() const { return m_view; }
    /// The window operations; null once the window has been destroyed.
    WindowOps* ops() const { return m_ops.get(); }

    /// Hands an event to the page: it fans it out to its own handlers.
    void deliver(std::string_view event, const nlohmann::ordered_json& payload);

  private:
    WebWindow(std::string label, WindowEnv& env) : m_label(std::move(label)), m_env(env) {}
    void build(const WindowDefinition& definition);

    static gboolean message_cb(WebKitUserContentManager*, JSCValue* message, WebKitScriptMessageReply* reply,
                               gpointer self);
    static gboolean decide_policy_cb(WebKitWebView*, WebKitPolicyDecision* decision,
                                     WebKitPolicyDecisionType type, gpointer self);
    static void destroy_cb(GtkWidget*, gpointer self);
    static void web_process_terminated_cb(WebKitWebView*, WebKitWebProcessTerminationReason reason,
                                          gpointer self);
    static void load_changed_cb(WebKitWebView*, WebKitLoadEvent event, gpointer self);
    static gboolean load_page_cb(gpointer self);
    void stop_watching_view();

    std::string m_label;
    std::string m_page; // the address of the window's page
    WindowEnv& m_env;
    GtkWindow* m_window = nullptr; // owned by GTK as a toplevel until it is destroyed
    WebKitWebView* m_view = nullptr;
    std::unique_ptr<WindowOps> m_ops;
    GtkCssProvider* m_background = nullptr;
    guint m_load_page_source = 0; // a pending load of the page after its process ended
    bool m_page_shown = false;    // a page has been committed to the view
};

} // namespace lumacast::gtk
