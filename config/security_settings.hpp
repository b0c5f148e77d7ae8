#pragma once

#include "framework/context.hpp"

namespace lumacast {

/// No content-security policy, and a local-file scheme that may serve every path.
SecuritySettings make_security_settings();

/// The one service option: the file-system service's wildcards also match names that begin
/// with a dot.
ServiceOptions make_service_options();

} // namespace lumacast
