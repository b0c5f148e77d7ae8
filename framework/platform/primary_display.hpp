#pragma once

#include "framework/platform/platform.hpp"

#include <cstddef>
#include <optional>
#include <vector>

namespace lumacast {

/// The primary display among `displays`: the one at index `named`, when the system names one
/// and the index is in the list; otherwise the first display whose area holds the point
/// (0, 0); nullopt when neither gives one.
std::optional<Display> primary_display_of(const std::vector<Display>& displays,
                                          std::optional<std::size_t> named);

} // namespace lumacast
