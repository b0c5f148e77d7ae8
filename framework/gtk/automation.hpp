#pragma once

#include "framework/context.hpp"

#include <webkit2/webkit2.h>

#include <functional>
#include <memory>
#include <vector>

namespace lumacast::gtk {

/// Whether this executable lets WebDriver drive its pages: only the test build does.
bool automation_compiled_in();

/// Answers WebDriver sessions with the application's own web views. The shipped program
/// has none of this: `attach` gives null there.
class Automation {
  public:
    using Views = std::function<std::vector<WebKitWebView*>()>;
    static std::unique_ptr<Automation> attach(WebKitWebContext* context, const AppIdentity& identity,
                                              Views views);

  private:
    Automation(const AppIdentity& identity, Views views) : m_identity(identity), m_views(std::move(views)) {}
    static void started_cb(WebKitWebContext*, WebKitAutomationSession* session, gpointer self);
    static WebKitWebView* create_web_view_cb(WebKitAutomationSession*, gpointer self);

    [[maybe_unused]] const AppIdentity& m_identity;
    [[maybe_unused]] Views m_views;
    [[maybe_unused]] std::size_t m_handed_out = 0;
};

} // namespace lumacast::gtk
