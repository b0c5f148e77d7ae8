#pragma once

#include "framework/calls/command.hpp"
#include "src/place_output_window.hpp"

namespace lumacast {

/// The host's own commands: `list_displays`, `place_output_window` and `path_exists`. Answers
/// the call and returns true for one of them; returns false, without answering, for any other
/// name. A placement that goes through is written into `record`.
bool invoke_handler(CommandCall& call, PlacementRecord& record);

} // namespace lumacast
