#pragma once

#include "framework/pages/embedded_content.hpp"

namespace lumacast {

/// The built pages, compiled into the program: defined by the source that the build
/// generates from dist/.
EmbeddedContent embedded_pages();

} // namespace lumacast
