/*
 * Decides calls by a `PermissionSet`, and both entry points end in `decide`, except that a local
 * page's host command passes at once while the set leaves host commands unchecked. `decide` parses
 * the name into an `OperationId` and refuses on any deny entry before it looks at grants. It then
 * tries the operation's grants and passes on the first whose origin fits the caller and whose web
 * view or window patterns match the caller's label. A refusal names the command and gives a
 * reason, and any non-local caller gets the remote-page reason.
 */
#include "framework/permissions/permission_authority.hpp"

#include <algorithm>

namespace lumacast {

namespace {

Error refusal(std::string_view name, std::string_view reason) {
    return Error{"command " + std::string(name) + " not allowed: " + std::string(reason)};
}

// A local grant serves only local callers. A remote grant needs a non-local caller and a URL
// pattern that matches its address, so a remote grant without a pattern serves no one.
bool origin_matches(const GrantOrigin& origin, const CallSource& source) {
    if (origin.local)
        return source.local;
    return !source.local && origin.remote_url && origin.remote_url->matches(source.url);
}

bool any_matches(const std::vector<WildcardPattern>& patterns, std::string_view label) {
    return std::any_of(patterns.begin(), patterns.end(),
                       [&](const WildcardPattern& pattern) { return pattern.matches(label); });
}

} // namespace

PermissionAuthority::PermissionAuthority(PermissionSet set) : m_set(std::move(set)) {}

Status PermissionAuthority::allow_operation(std::string_view operation, const CallSource& source) const {
    return decide(operation, source);
}

Status PermissionAuthority::allow_host_command(std::string_view command, const CallSource& source) const {
    if (source.local && !m_set.app_commands_checked)
        return success();
    // A page that is not ours, or a set that checks host commands, looks the command up like
    // an operation; this set holds none, so such a call is refused.
    return decide(command, source);
}

Status PermissionAuthority::decide(std::string_view name, const CallSource& source) const {
    OperationId id = OperationId::parse(name);
    // Deny is checked first, so a deny entry wins over any grant of the same id.
    if (m_set.denied.contains(id))
        return refusal(name, "the operation is denied");
    auto entry = m_set.allowed.find(id);
    if (entry == m_set.allowed.end())
        return refusal(name, "the operation is not granted");
    // Grants are tried in their stored order, and the first one that fits ends the search; a grant
    // with no patterns never fits.
    for (const PermissionGrant& grant : entry->second) {
        if (!origin_matches(grant.origin, source))
            continue;
        if (any_matches(grant.webview_patterns, source.webview_label) ||
            any_matches(grant.window_patterns, source.window_label))
            return success();
    }
    if (!source.local)
        return refusal(name, "the page is not one of the application's own");
    return refusal(name, "no grant covers the window \"" + source.window_label + "\"");
}

} // namespace lumacast
