#pragma once

#include "framework/context.hpp"

#include <vector>

namespace lumacast {

/// The program's two windows, in creation order: `operator`, then `output`.
std::vector<WindowDefinition> make_window_definitions();

} // namespace lumacast
