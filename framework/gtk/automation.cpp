#include "framework/gtk/automation.hpp"

#include <algorithm>

// The build compiles the GTK backend's files once for both executables, all but this one: it
// alone knows which of them it is built for.
#ifndef LUMACAST_AUTOMATION
#error "built once for each executable: framework/CMakeLists.txt must give it LUMACAST_AUTOMATION"
#endif

namespace lumacast::gtk {

bool automation_compiled_in() {
    return LUMACAST_AUTOMATION;
}

#if !LUMACAST_AUTOMATION

// The shipped program holds no automation code at all.
std::unique_ptr<Automation> Automation::attach(WebKitWebContext*, const AppIdentity&, Views) {
    return nullptr;
}

#else

std::unique_ptr<Automation> Automation::attach(WebKitWebContext* context, const AppIdentity& identity,
                                               Views views) {
    std::unique_ptr<Automation> automation(new Automation(identity, std::move(views)));
    webkit_web_context_set_automation_allowed(context, TRUE);
    g_signal_connect(context, "automation-started", G_CALLBACK(started_cb), automation.get());
    return automation;
}

void Automation::started_cb(WebKitWebContext*, WebKitAutomationSession* session, gpointer data) {
    auto* self = static_cast<Automation*>(data);
    WebKitApplicationInfo* info = webkit_application_info_new();
    webkit_application_info_set_name(info, self->m_identity.product_name.c_str());
    webkit_application_info_set_version(info, self->m_identity.version.major, self->m_identity.version.minor,
                                        self->m_identity.version.patch);
    webkit_automation_session_set_application_info(session, info);
    webkit_application_info_unref(info);
    g_signal_connect(session, "create-web-view", G_CALLBACK(create_web_view_cb), self);
}

// The session asks for a browsing context of its own; it gets the application's windows in
// their order (the operator window first), since the program makes no others.
WebKitWebView* Automation::create_web_view_cb(WebKitAutomationSession*, gpointer data) {
    auto* self = static_cast<Automation*>(data);
    std::vector<WebKitWebView*> views = self->m_views();
    if (views.empty())
        return nullptr;
    WebKitWebView* view = views[std::min(self->m_handed_out, views.size() - 1)];
    ++self->m_handed_out;
    return view;
}

#endif

} // namespace lumacast::gtk
