#pragma once

#include "framework/permissions/wildcard.hpp"

#include <nlohmann/json.hpp>

#include <compare>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace lumacast {

/// A service operation: the service's name and the operation's own ("fs", "read_dir").
/// Ordered service first, then operation, each byte by byte.
struct OperationId {
    std::string service;
    std::string operation;

    /// Splits "service.operation" at its first dot; a name without a dot has an empty service.
    static OperationId parse(std::string_view name);
    std::string to_string() const;

    auto operator<=>(const OperationId&) const = default;
    bool operator==(const OperationId&) const = default;
};

/// The pages a grant serves: the application's own, or remote pages whose address matches.
struct GrantOrigin {
    bool local = true;
    std::optional<WildcardPattern> remote_url; // remote grants only
    bool operator==(const GrantOrigin&) const = default;
};

/// One grant of an operation. Its label patterns are compiled when the set is built and
/// match case-sensitively.
struct PermissionGrant {
    GrantOrigin origin;
    std::vector<WildcardPattern> window_patterns;
    std::vector<WildcardPattern> webview_patterns;
    std::optional<std::uint64_t> scope_ref;
    bool operator==(const PermissionGrant&) const = default;
};

/// A generic configuration value of a scope entry: null, boolean, number, text, list, or a
/// map ordered by key.
using ScopeValue = nlohmann::json;

/// Values an operation may use (`allow`) and must never use (`deny`), in their stored order.
struct PermissionScope {
    std::vector<ScopeValue> allow;
    std::vector<ScopeValue> deny;
    bool operator==(const PermissionScope&) const = default;
};

/// The path patterns of the file-system service: each entry is {"path": pattern} (a bare
/// text is accepted as well). A pattern may begin with a folder variable as its whole first
/// component: `$APP_CONFIG`, `$APP_DATA`, `$APP_LOCAL_DATA`, `$APP_CACHE`, `$APP_LOG`.
using FileAccessScope = PermissionScope;

using GrantMap = std::map<OperationId, std::vector<PermissionGrant>>;

/// Which service operations pages may call, and the scopes those calls obey.
struct PermissionSet {
    GrantMap allowed;
    GrantMap denied;
    std::map<std::uint64_t, PermissionScope> operation_scopes;
    std::map<std::string, PermissionScope> global_scopes; // by service name
    bool app_commands_checked = false;
    bool operator==(const PermissionSet&) const = default;
};

/// The label pattern of a grant; throws `std::invalid_argument` on a bad pattern, so a set
/// that cannot be built stops the building of the context.
WildcardPattern label_pattern(std::string_view text);

} // namespace lumacast
