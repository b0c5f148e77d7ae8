#pragma once

#include "framework/context.hpp"

#include <webkit2/webkit2.h>

#include <functional>
#include <memory>
#include <vector>

namespace lumacast::gtk {

// The build compiles the GTK backend's files once for both executables, all but the few
// that include this header (framework/CMakeLists.txt names them): only those know which one
// they are built for.
#ifndef LUMACAST_AUTOMATION
#error "compiled once for both executables: framework/CMakeLists.txt must name this file"
#endif

/// Whether this executable lets WebDriver drive its pages: only the test build does.
inline constexpr bool automation_compiled_in = LUMACAST_AUTOMATION;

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
