#pragma once

#include <string>

namespace lumacast {

/// The scheme and host of the application's own pages: "lumacast://localhost/index.html".
inline constexpr const char* page_scheme = "lumacast";
inline constexpr const char* page_origin = "lumacast://localhost";

/// The address a window opens for a page path of its definition ("index.html").
std::string page_address(const std::string& page);
/// Whether an address is one of the application's own pages.
bool is_page_address(const char* uri);

} // namespace lumacast
