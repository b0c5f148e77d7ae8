#pragma once

#include "framework/calls/authority.hpp"
#include "framework/context.hpp"

#include <memory>

namespace lumacast {

/// The authority that decides the pages' calls, made from the context's permission set.
std::unique_ptr<CallAuthority> make_call_authority(const AppContext& context);

} // namespace lumacast
