#include "framework/calls/router.hpp"

#include <exception>

namespace lumacast {

Router::Router(const CallAuthority& authority, CommandHandler host_commands)
    : m_authority(authority), m_host_commands(std::move(host_commands)) {}

void Router::add_service(Service& service) {
    m_services.push_back(&service);
}

Service* Router::service_for(std::string_view name) const {
    auto dot = name.find('.');
    if (dot == std::string_view::npos)
        return nullptr;
    std::string_view prefix = name.substr(0, dot);
    for (Service* service : m_services) {
        if (service->name() == prefix)
            return service;
    }
    return nullptr;
}

void Router::dispatch(CommandCall call) {
    // The router keeps its own copy of the responder: a handler that declines a call leaves
    // it unanswered, and this copy then gives the page the not-found answer.
    Responder responder = call.responder;
    const std::string name = call.name;

    // Only the application's own pages may reach the host at all.
    if (!call.source.local) {
        responder.fail("command " + name + " not allowed: the page is not one of the application's own");
        return;
    }

    try {
        if (Service* service = service_for(name)) {
            Status allowed = m_authority.allow_operation(name, call.source);
            if (!allowed) {
                responder.fail(allowed.error().message);
                return;
            }
            service->call(std::string_view(name).substr(service->name().size() + 1), call);
            return;
        }

        Status allowed = m_authority.allow_host_command(name, call.source);
        if (!allowed) {
            responder.fail(allowed.error().message);
            return;
        }
        if (!m_host_commands || !m_host_commands(call))
            responder.fail("command " + name + " not found");
    } catch (const std::exception& error) {
        // A call answered before the exception keeps its answer; the responder drops this one.
        responder.fail("command " + name + " failed: " + error.what());
    }
}

} // namespace lumacast
