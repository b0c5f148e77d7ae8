/*
 * Splits and joins operation ids and compiles grant label patterns, turning a failed compile into
 * an exception. A name is split at its first dot, so "fs.read_dir" gives ("fs", "read_dir") and
 * "a.b.c" gives ("a", "b.c").
 */
#include "framework/permissions/permission_set.hpp"

#include <stdexcept>

namespace lumacast {

OperationId OperationId::parse(std::string_view name) {
    auto dot = name.find('.');
    if (dot == std::string_view::npos)
        return {std::string(), std::string(name)};
    return {std::string(name.substr(0, dot)), std::string(name.substr(dot + 1))};
}

std::string OperationId::to_string() const {
    return service.empty() ? operation : service + "." + operation;
}

WildcardPattern label_pattern(std::string_view text) {
    auto pattern = WildcardPattern::compile(text);
    if (!pattern)
        throw std::invalid_argument("bad label pattern \"" + std::string(text) +
                                    "\": " + pattern.error().message);
    return std::move(*pattern);
}

} // namespace lumacast
