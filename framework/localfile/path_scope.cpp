/*
 * Compiles each allowed-path pattern once, in path mode, and answers whether a path matches any of
 * them. A pattern that fails to compile fails the whole scope, and the error names its text.
 */
#include "framework/localfile/path_scope.hpp"

#include <algorithm>

namespace lumacast {

Result<PathScope> PathScope::compile(const std::vector<std::string>& patterns) {
    PathScope scope;
    for (const std::string& text : patterns) {
        auto pattern = WildcardPattern::compile(text, MatchOptions{.paths = true});
        if (!pattern)
            return Error{"the local-file pattern \"" + text +
                         "\" does not compile: " + pattern.error().message};
        scope.m_patterns.push_back(std::move(*pattern));
    }
    return scope;
}

// An empty scope allows no path, because any_of over no patterns is false.
bool PathScope::allows(std::string_view path) const {
    return std::any_of(m_patterns.begin(), m_patterns.end(),
                       [&](const WildcardPattern& pattern) { return pattern.matches(path); });
}

} // namespace lumacast
