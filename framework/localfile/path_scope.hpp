#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace lumacast {

/// True when `path` matches one of the allowed `patterns`. In a pattern "**" matches any run
/// of characters, separators included, "*" any run within one component, "?" one character
/// but a separator; every other character stands for itself.
bool scope_allows(const std::vector<std::string>& patterns, std::string_view path);

} // namespace lumacast
