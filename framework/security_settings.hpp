#pragma once

#include <nlohmann/json.hpp>

#include <map>
#include <optional>
#include <string>
#include <variant>
#include <vector>

namespace lumacast {

/// A content-security policy: one policy text, or sources by directive name.
using ContentSecurityPolicy = std::variant<std::string, std::map<std::string, std::vector<std::string>>>;

/// How openly the host treats its pages.
struct SecuritySettings {
    std::optional<ContentSecurityPolicy> csp;                  // absent: the pages are served without one
    std::optional<ContentSecurityPolicy> dev_csp;              // the same while developing
    std::optional<std::map<std::string, std::string>> headers; // extra headers of the host's pages
    std::vector<nlohmann::json> capabilities; // grants written here; every grant is in the permission set
    // Stops the host from adding its own sources to a policy: off, on, or for these directives.
    std::variant<bool, std::vector<std::string>> keep_csp_unmodified = false;
    std::vector<std::string> local_file_scope; // allowed patterns of the local-file scheme
    std::optional<std::string> isolation_dir;  // absent: pages talk to the host directly
    bool freeze_prototype = false;
    bool operator==(const SecuritySettings&) const = default;
};

} // namespace lumacast
