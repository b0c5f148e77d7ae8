#include "config/security_settings.hpp"

namespace lumacast {

SecuritySettings make_security_settings() {
    SecuritySettings security;
    // The operator picks media folders anywhere on the machine, so the scheme that shows
    // them must not narrow the paths; the host's own request checks still apply.
    security.local_file_scope = {"**"};
    return security;
}

ServiceOptions make_service_options() {
    ServiceOptions options;
    options["fs"] = nlohmann::json{{"requireLiteralLeadingDot", false}};
    return options;
}

} // namespace lumacast
