#pragma once

#include "framework/app_identity.hpp"
#include "framework/icon.hpp"
#include "framework/pages/build_settings.hpp"
#include "framework/pages/embedded_content.hpp"
#include "framework/permissions/permission_set.hpp"
#include "framework/platform/window_definition.hpp"
#include "framework/security_settings.hpp"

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
