#include "src/on_setup.hpp"

#include "src/place_output_window.hpp"

#include <optional>
#include <string>

namespace lumacast {

Status on_setup(AppHandle& app, PlacementRecord& record) {
    // A placement that fails (one display, no display) leaves the window where it is; the
    // program runs all the same, so the outcome is not looked at.
    (void)place_output_window(app, std::nullopt, record);
    return success();
}

} // namespace lumacast
