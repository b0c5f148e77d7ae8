/*
 * Answers every call of a service that the permission set grants but nothing serves with a plain
 * "not supported" failure, and builds one such service for each granted service name, in the set's
 * order.
 */
#include "framework/services/unsupported_service.hpp"

#include <algorithm>

namespace lumacast {

void UnsupportedService::call(std::string_view operation, CommandCall& call) {
    call.responder.fail(m_name + "." + std::string(operation) + " is not supported");
}

std::vector<std::unique_ptr<Service>> unsupported_services(const PermissionSet& set,
                                                           const std::vector<std::string_view>& served) {
    std::vector<std::unique_ptr<Service>> services;
    std::vector<std::string> seen;
    for (const auto& [id, grants] : set.allowed) {
        // A service granted several operations appears once per grant, so `seen` keeps it to one
        // service; an empty name or a served one gets none.
        if (id.service.empty() || std::find(served.begin(), served.end(), id.service) != served.end() ||
            std::find(seen.begin(), seen.end(), id.service) != seen.end())
            continue;
        seen.push_back(id.service);
        services.push_back(std::make_unique<UnsupportedService>(id.service));
    }
    return services;
}

} // namespace lumacast
