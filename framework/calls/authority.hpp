#pragma once

#include "framework/calls/command.hpp"
#include "framework/values/result.hpp"

#include <string_view>

namespace lumacast {

/// Decides every page call before anything runs it.
class CallAuthority {
  public:
    virtual ~CallAuthority() = default;
    /// A service operation ("fs.read_dir", "event.emit"); a refusal's text names the operation.
    virtual Status allow_operation(std::string_view operation, const CallSource& source) const = 0;
    /// One of the host's own commands.
    virtual Status allow_host_command(std::string_view command, const CallSource& source) const = 0;
};

} // namespace lumacast
