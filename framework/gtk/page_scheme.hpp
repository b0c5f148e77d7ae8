#pragma once

#include "framework/embedded_content.hpp"

#include <webkit2/webkit2.h>

#include <string>

namespace lumacast::gtk {

/// The scheme and host of the application's own pages: "lumacast://localhost/index.html".
inline constexpr const char* page_scheme = "lumacast";
inline constexpr const char* page_origin = "lumacast://localhost";

/// The address a window opens for a page path of its definition ("index.html").
std::string page_address(const std::string& page);
/// Whether an address is one of the application's own pages.
bool is_page_address(const char* uri);

/// Serves the embedded pages under the page scheme. The content must outlive the context.
void register_page_scheme(WebKitWebContext* context, const EmbeddedContent& content);

} // namespace lumacast::gtk
