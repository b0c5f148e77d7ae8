#include "path_scope.hpp"

namespace lumacast {
namespace {

bool is_separator(char c) {
    return c == '/' || c == '\\';
}

bool matches(std::string_view pattern, std::string_view path) {
    if (pattern.empty())
        return path.empty();
    if (pattern.starts_with("**")) {
        for (std::size_t skip = 0; skip <= path.size(); ++skip)
            if (matches(pattern.substr(2), path.substr(skip)))
                return true;
        return false;
    }
    if (pattern.front() == '*') {
        for (std::size_t skip = 0; skip <= path.size(); ++skip) {
            if (matches(pattern.substr(1), path.substr(skip)))
                return true;
            if (skip < path.size() && is_separator(path[skip]))
                break;
        }
        return false;
    }
    if (path.empty())
        return false;
    if (pattern.front() == '?' ? is_separator(path.front()) : pattern.front() != path.front())
        return false;
    return matches(pattern.substr(1), path.substr(1));
}

} // namespace

bool scope_allows(const std::vector<std::string>& patterns, std::string_view path) {
    for (const auto& pattern : patterns)
        if (pattern == "**" || matches(pattern, path))
            return true;
    return false;
}

} // namespace lumacast
