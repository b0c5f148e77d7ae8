#pragma once

#include "framework/context.hpp"
#include "framework/pages/embedded_content.hpp"

#include <stdexcept>
#include <string_view>

namespace lumacast {

/// A compiled-in value that fails its check: a fault of the build, never of the run.
class ContextFault : public std::logic_error {
  public:
    using std::logic_error::logic_error;
};

/// Fills `out` with the program's compiled-in context and moves `content` into a block the
/// record owns. `out` is written once, when the whole record is made; until then it is
/// untouched. Throws `ContextFault` when a compiled-in value fails its check, which ends
/// the calling thread abnormally (the values of this configuration pass).
void build_context(EmbeddedContent content, AppContext& out);

/// The checked forms of the context's parsed values: throw `ContextFault` on a bad text.
SemVer require_version(std::string_view text);
Url require_url(std::string_view text);

} // namespace lumacast
