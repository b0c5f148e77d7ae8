#pragma once

#include "framework/platform/platform.hpp"
#include "framework/values/result.hpp"
#include "src/place_output_window.hpp"

namespace lumacast {

/// The start-up hook: places the output window on the automatically chosen display.
Status on_setup(AppHandle& app, PlacementRecord& record);

} // namespace lumacast
