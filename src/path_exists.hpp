#pragma once

#include <string>

namespace lumacast {

/// Whether anything exists at `path`, following symbolic links; every error counts as absent.
bool path_exists(const std::string& path);

} // namespace lumacast
