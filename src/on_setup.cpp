#include "on_setup.hpp"

#if __has_include("src/place_output_window.hpp")
#include "src/place_output_window.hpp"
#define LUMACAST_HAS_PLACEMENT 1
#endif

#include <optional>
#include <string>

namespace lumacast {

Status on_setup(AppHandle& app) {
#ifdef LUMACAST_HAS_PLACEMENT
    // A placement that fails (one display, no display) leaves the window where it is; the
    // program runs all the same, so the outcome is not looked at.
    (void)place_output_window(app, std::nullopt);
#else
    (void)app;
#endif
    return success();
}

} // namespace lumacast
