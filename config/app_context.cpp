/*
 * Builds the program's compiled-in context record. Checked parsers turn the development-server
 * address and the version text into values, and a bad text throws ContextFault. Window, security,
 * service and permission definitions come from their makers, and the embedded content is moved
 * onto the heap. Every part is built into a local first and moved into the caller's record in one
 * final assignment.
 */
#include "config/app_context.hpp"

#include "config/identity.hpp"
#include "config/permission_set.hpp"
#include "config/security_settings.hpp"
#include "config/window_definitions.hpp"
#include "icons/default_icon.hpp"

#include <utility>

namespace lumacast {

namespace {

constexpr std::string_view dev_server_address = "http://localhost:1420/";
constexpr std::string_view dist_folder = "../dist";
constexpr std::string_view packaging_icons[] = {
    "icons/32x32.png", "icons/128x128.png", "icons/128x128@2x.png", "icons/icon.icns", "icons/icon.ico",
};

} // namespace

SemVer require_version(std::string_view text) {
    auto version = SemVer::parse(text);
    if (!version)
        throw ContextFault(version.error().message);
    // On success the parsed value is moved out. On failure the parse's own error message becomes
    // the fault's text.
    return std::move(*version);
}

Url require_url(std::string_view text) {
    auto url = Url::parse(text);
    if (!url)
        throw ContextFault(url.error().message);
    return std::move(*url);
}

void build_context(EmbeddedContent content, AppContext& out) {
    std::string name(product_name);
    std::string version(version_text);
    std::string id(identifier);

    std::vector<WindowDefinition> windows = make_window_definitions();
    SecuritySettings security = make_security_settings();

    BuildSettings build;
    build.dev_url = require_url(dev_server_address);
    build.dist_dir = std::string(dist_folder);
    // Copies all five packaging icon paths, keeping their listed order.
    build.icon_files.assign(std::begin(packaging_icons), std::end(packaging_icons));

    ServiceOptions service_options = make_service_options();

    // The record holds the content through this owning pointer, so the caller's value is consumed
    // here.
    auto owned_content = std::make_unique<EmbeddedContent>(std::move(content));

    AppIdentity identity{
        .product_name = std::move(name),
        .version_text = std::move(version),
        .version = require_version(version_text),
        .identifier = std::move(id),
        .description = description,
        .authors = authors,
        .package_name = package_name,
    };

    PermissionSet permissions = make_permission_set();

    // The caller's storage is written only here, in one step, so a fault above leaves it
    // untouched.
    out = AppContext{
        .identity = std::move(identity),
        .windows = std::move(windows),
        .security = std::move(security),
        .build = std::move(build),
        .service_options = std::move(service_options),
        .default_icon = Icon{icons::default_icon_width, icons::default_icon_height, icons::default_icon_rgba},
        .permissions = std::move(permissions),
        .content = std::move(owned_content),
    };
}

} // namespace lumacast
