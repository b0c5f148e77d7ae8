#pragma once

#include "framework/calls/authority.hpp"
#include "framework/calls/command.hpp"
#include "framework/calls/service.hpp"

#include <string_view>
#include <vector>

namespace lumacast {

/// Sends every page call where it belongs. A name whose part before the first dot names a
/// registered service is that service's operation; any other name is one of the host's
/// commands. The authority decides each call before anything runs it.
class Router {
  public:
    Router(const CallAuthority& authority, CommandHandler host_commands);

    /// The router does not own the service; it must outlive the router.
    void add_service(Service& service);

    /// Answers the call through its responder, exactly once, now or later.
    void dispatch(CommandCall call);

  private:
    Service* service_for(std::string_view name) const;

    const CallAuthority& m_authority;
    CommandHandler m_host_commands;
    std::vector<Service*> m_services;
};

} // namespace lumacast
