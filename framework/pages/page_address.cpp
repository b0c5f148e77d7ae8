#include "framework/pages/page_address.hpp"

#include "framework/values/url.hpp"

#include <cstring>

namespace lumacast {

std::string page_address(const std::string& page) {
    // A definition may name an absolute address instead of a page of ours.
    if (Url::parse(page))
        return page;
    return std::string(page_origin) + "/" + (page.starts_with("/") ? page.substr(1) : page);
}

bool is_page_address(const char* uri) {
    static const std::string prefix = std::string(page_origin) + "/";
    return uri && std::strncmp(uri, prefix.c_str(), prefix.size()) == 0;
}

} // namespace lumacast
