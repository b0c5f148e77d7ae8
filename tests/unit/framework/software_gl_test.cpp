/*
 * Checks gl_is_software on GraphicsEvidence, the entry names of /dev/dri and an optional variable
 * value. The cases expect software rendering when no entry is a renderD-style render node, or when
 * the variable asks for it with "1", "True" or "yes". "0", "false" or an empty value leave the
 * decision to the device names.
 */
#include "framework/platform/software_gl.hpp"

#include <gtest/gtest.h>

namespace lumacast {
namespace {

TEST(SoftwareGl, GlIsSoftwareWithoutARenderNodeOrWhenMesaIsToldSo) {
    struct Case {
        const char* machine;
        GraphicsEvidence evidence;
        bool software;
    };
    // Device-only entries such as card0 or by-path never count as a GPU. A bare "render" does not
    // count either, so the name must go past that prefix.
    const Case cases[] = {
        {"no /dev/dri at all", {{}, std::nullopt}, true},
        {"a display-only device", {{"card0", "by-path"}, std::nullopt}, true},
        {"a GPU", {{"by-path", "card0", "renderD128"}, std::nullopt}, false},
        {"two GPUs", {{"card0", "card1", "renderD128", "renderD129"}, std::nullopt}, false},
        {"a render node without a card", {{"renderD128"}, std::nullopt}, false},
        {"a GPU, software asked for", {{"card0", "renderD128"}, "1"}, true},
        {"a GPU, software asked for in words", {{"card0", "renderD128"}, "True"}, true},
        {"a GPU, software asked for by yes", {{"card0", "renderD128"}, "yes"}, true},
        {"a GPU, software refused", {{"card0", "renderD128"}, "0"}, false},
        {"a GPU, software refused in words", {{"card0", "renderD128"}, "false"}, false},
        {"a GPU, the variable empty", {{"card0", "renderD128"}, ""}, false},
        {"a name that only starts like a render node", {{"card0", "render"}, std::nullopt}, true},
    };
    for (const Case& c : cases)
        EXPECT_EQ(gl_is_software(c.evidence), c.software) << c.machine;
}

} // namespace
} // namespace lumacast
