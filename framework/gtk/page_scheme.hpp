#pragma once

#include "framework/pages/embedded_content.hpp"

#include <webkit2/webkit2.h>

namespace lumacast::gtk {

/// Serves the embedded pages under the page scheme. The content must outlive the context.
void register_page_scheme(WebKitWebContext* context, const EmbeddedContent& content);

} // namespace lumacast::gtk
