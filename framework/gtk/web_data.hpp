#pragma once

#include "framework/gtk/gobject_ptr.hpp"

#include <webkit2/webkit2.h>

#include <string>

namespace lumacast::gtk {

/// A persistent data manager whose data and caches live in `web_data_folder`.
GObjectPtr<WebKitWebsiteDataManager> make_website_data_manager(const std::string& identifier);

/// The web context of the program's views, with its data in `web_data_folder`, keeping
/// as little as the pages allow of what they no longer show.
GObjectPtr<WebKitWebContext> make_web_context(const std::string& identifier);

} // namespace lumacast::gtk
