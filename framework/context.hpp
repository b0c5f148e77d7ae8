#pragma once

#include "app_identity.hpp"
#include "build_settings.hpp"
#include "embedded_content.hpp"
#include "icon.hpp"
#include "permissions/permission_set.hpp"
#include "security_settings.hpp"
#include "window_definition.hpp"

#include <nlohmann/json.hpp>

#include <map>
#include <memory>
#include <string>
#include <vector>

namespace lumacast {

/// Options of a host service, by the service's name.
using ServiceOptions = std::map<std::string, nlohmann::json>;

/// Everything fixed at build time, handed whole to the application builder.
struct AppContext {
    AppIdentity identity;
    std::vector<WindowDefinition> windows; // in creation order
    SecuritySettings security;
    BuildSettings build;
    ServiceOptions service_options;
    Icon default_icon;
    PermissionSet permissions;
    std::unique_ptr<EmbeddedContent> content;
};

} // namespace lumacast
