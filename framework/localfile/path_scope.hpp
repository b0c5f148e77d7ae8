#pragma once

#include "framework/permissions/wildcard.hpp"
#include "framework/values/result.hpp"

#include <string>
#include <string_view>
#include <vector>

namespace lumacast {

/// The paths the local-file scheme may serve, as wildcard patterns compiled once. They follow
/// the file-access scope's rules ("**" a whole component that spans components, "*" and "?"
/// within one component, "[...]" a class, either separator for either), letters compared
/// exactly, as Linux names are.
class PathScope {
  public:
    /// Fails when a pattern does not compile.
    static Result<PathScope> compile(const std::vector<std::string>& patterns);

    /// True when `path` matches one of the patterns.
    bool allows(std::string_view path) const;

  private:
    std::vector<WildcardPattern> m_patterns;
};

} // namespace lumacast
