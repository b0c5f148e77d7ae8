/*
 * Checks that build_context fills an AppContext with the program's fixed identity, icon, two
 * windows, build and security settings, service options and permission set. Each test builds a
 * fresh context from a small embedded-content sample through built(), so no test sees another's
 * state. Other tests compare two builds for equality and check that a build overwrites whatever
 * the storage held. They also check that the parsers for compiled-in values throw ContextFault on
 * malformed input. The WindowDefinition tests pin the defaults of a bare definition, then describe
 * the operator and output windows as changes from those defaults.
 */
#include "config/app_context.hpp"
#include "config/permission_set.hpp"

#include <gtest/gtest.h>

#include <algorithm>

using namespace lumacast;

namespace {

// One file and one script hash; the byte array is static, so it outlives this call whatever the
// file entry keeps of it.
EmbeddedContent sample_content() {
    static const std::uint8_t bytes[] = {1, 2, 3};
    EmbeddedContent content;
    content.files.push_back({"/index.html", bytes});
    content.script_hashes.push_back("'sha256-abc'");
    return content;
}

// Makes the same build_context call that run() makes on its context thread, into a
// default-constructed context.
AppContext built() {
    AppContext context;
    build_context(sample_content(), context);
    return context;
}

// Finds a window definition by label; a missing label is reported with the label as the failure
// text.
const WindowDefinition& window(const AppContext& context, std::string_view label) {
    auto it = std::find_if(context.windows.begin(), context.windows.end(),
                           [&](const WindowDefinition& w) { return w.label == label; });
    EXPECT_NE(it, context.windows.end()) << label;
    return *it;
}

} // namespace

TEST(AppContext, Identity) {
    AppContext context = built();
    const AppIdentity& id = context.identity;
    EXPECT_EQ(id.product_name, "Lumacast");
    EXPECT_EQ(id.version_text, "0.1.0");
    EXPECT_EQ(id.version, (SemVer{0, 1, 0, "", ""}));
    EXPECT_EQ(id.version.to_string(), id.version_text);
    EXPECT_EQ(id.identifier, "com.olvarn.lumacast");
    EXPECT_EQ(id.description, "Lumacast - project images and videos to a secondary screen");
    EXPECT_EQ(id.authors, "Lumacast");
    EXPECT_EQ(id.package_name, "lumacast");
}

TEST(AppContext, DefaultIconIsOpaque32PixelRgba) {
    AppContext context = built();
    const Icon& icon = context.default_icon;
    EXPECT_EQ(icon.width, 32u);
    EXPECT_EQ(icon.height, 32u);
    // 4096 = 32 × 32 pixels × 4 bytes; the loop starts at index 3 and steps by 4, so it reads the
    // alpha byte of each pixel.
    ASSERT_EQ(icon.rgba.size(), 4096u);
    for (std::size_t i = 3; i < icon.rgba.size(); i += 4)
        ASSERT_EQ(icon.rgba[i], 255) << "pixel " << i / 4;
    // The artwork is not one flat colour: a decoder that wrote zeros or one value would pass
    // the alpha check alone.
    std::size_t distinct_reds = 0;
    // seen marks each red value already met; std::exchange returns the old mark, so a red value
    // adds to the count only the first time it appears.
    bool seen[256] = {};
    for (std::size_t i = 0; i < icon.rgba.size(); i += 4)
        distinct_reds += !std::exchange(seen[icon.rgba[i]], true);
    EXPECT_GT(distinct_reds, 8u);
}

TEST(AppContext, IconRefersToTheCompiledInPixels) {
    AppContext first = built();
    AppContext second = built();
    // Equal data pointers show that both contexts refer to one pixel array rather than each
    // holding its own copy.
    EXPECT_EQ(first.default_icon.rgba.data(), second.default_icon.rgba.data());
}

TEST(AppContext, Orders) {
    AppContext context = built();
    // Order is checked by index: operator first, then output, and the icon files in exactly this
    // sequence.
    ASSERT_EQ(context.windows.size(), 2u);
    EXPECT_EQ(context.windows[0].label, "operator");
    EXPECT_EQ(context.windows[1].label, "output");
    EXPECT_EQ(context.build.icon_files,
              (std::vector<std::string>{"icons/32x32.png", "icons/128x128.png", "icons/128x128@2x.png",
                                        "icons/icon.icns", "icons/icon.ico"}));
}

TEST(AppContext, BuildSettings) {
    AppContext context = built();
    // The dev URL is held parsed into its parts; the port is a number, not text.
    ASSERT_TRUE(context.build.dev_url);
    EXPECT_EQ(context.build.dev_url->scheme, "http");
    EXPECT_EQ(context.build.dev_url->host, "localhost");
    EXPECT_EQ(context.build.dev_url->port, 1420);
    EXPECT_EQ(context.build.dev_url->path, "/");
    EXPECT_EQ(context.build.dist_dir, "../dist");
}

TEST(AppContext, SecuritySettingsAndServiceOptions) {
    AppContext context = built();
    const SecuritySettings& security = context.security;
    EXPECT_FALSE(security.csp);
    EXPECT_FALSE(security.dev_csp);
    EXPECT_FALSE(security.headers);
    EXPECT_TRUE(security.capabilities.empty());
    EXPECT_EQ(security.keep_csp_unmodified, (std::variant<bool, std::vector<std::string>>{false}));
    EXPECT_EQ(security.local_file_scope, std::vector<std::string>{"**"});
    EXPECT_FALSE(security.isolation_dir);
    EXPECT_FALSE(security.freeze_prototype);

    // Size 1 together with the fs lookup leaves no room for any other service option.
    ASSERT_EQ(context.service_options.size(), 1u);
    EXPECT_EQ(context.service_options.at("fs"), (nlohmann::json{{"requireLiteralLeadingDot", false}}));
}

TEST(AppContext, HoldsTheProgramsPermissionSet) {
    AppContext context = built();
    // Without this check, two empty sets would also compare equal and the test would pass.
    EXPECT_FALSE(context.permissions.allowed.empty());
    EXPECT_EQ(context.permissions, make_permission_set());
}

TEST(AppContext, OwnsTheEmbeddedContent) {
    // The sample passed to build_context was a temporary that is gone by now, so the content
    // checked here must be the context's own.
    AppContext context = built();
    ASSERT_TRUE(context.content);
    ASSERT_EQ(context.content->files.size(), 1u);
    EXPECT_EQ(context.content->files[0].key, "/index.html");
    EXPECT_EQ(context.content->script_hashes, std::vector<std::string>{"'sha256-abc'"});
    // The sample sets no page hashes, so none should appear.
    EXPECT_TRUE(context.content->page_hashes.empty());
}

TEST(AppContext, TwoBuildsAreEqual) {
    AppContext first = built();
    AppContext second = built();
    EXPECT_EQ(first.identity, second.identity);
    EXPECT_EQ(first.windows, second.windows);
    EXPECT_EQ(first.security, second.security);
    EXPECT_EQ(first.build, second.build);
    EXPECT_EQ(first.service_options, second.service_options);
    EXPECT_EQ(first.default_icon, second.default_icon);
    EXPECT_EQ(first.permissions, second.permissions);
    // The content is compared only through its script hashes.
    EXPECT_EQ(first.content->script_hashes, second.content->script_hashes);
}

TEST(AppContext, ReplacesWhateverTheStorageHeld) {
    AppContext context;
    context.windows.resize(5);
    context.identity.product_name = "stale";
    // A build replaces the storage rather than adding to it: five stale windows become the two
    // defined ones.
    build_context(sample_content(), context);
    EXPECT_EQ(context.windows.size(), 2u);
    EXPECT_EQ(context.identity.product_name, "Lumacast");
}

TEST(AppContext, BadCompiledInValuesAreFaults) {
    // A two-part version and a URL without a scheme must throw; the well-formed forms below must
    // parse.
    EXPECT_THROW(require_version("0.1"), ContextFault);
    EXPECT_THROW(require_url("localhost:1420"), ContextFault);
    EXPECT_EQ(require_version("0.1.0"), (SemVer{0, 1, 0, "", ""}));
    EXPECT_EQ(require_url("http://localhost:1420/").port, 1420);
}

TEST(WindowDefinition, LeftOutFieldsTakeTheDefaults) {
    WindowDefinition definition;
    // A bare definition is 800 × 600, and each optional field checked with EXPECT_FALSE is empty.
    EXPECT_EQ(definition.width, 800);
    EXPECT_EQ(definition.height, 600);
    // The flags of a definition that sets none.
    EXPECT_TRUE(definition.create);
    EXPECT_TRUE(definition.drag_drop);
    EXPECT_FALSE(definition.center);
    EXPECT_FALSE(definition.x);
    EXPECT_FALSE(definition.y);
    EXPECT_FALSE(definition.min_width);
    EXPECT_FALSE(definition.min_height);
    EXPECT_FALSE(definition.max_width);
    EXPECT_FALSE(definition.max_height);
    EXPECT_FALSE(definition.prevent_overflow);
    EXPECT_TRUE(definition.resizable);
    EXPECT_TRUE(definition.maximizable);
    EXPECT_TRUE(definition.minimizable);
    EXPECT_TRUE(definition.closable);
    EXPECT_FALSE(definition.fullscreen);
    EXPECT_TRUE(definition.focus);
    EXPECT_TRUE(definition.focusable);
    EXPECT_FALSE(definition.transparent);
    EXPECT_FALSE(definition.maximized);
    EXPECT_TRUE(definition.visible);
    EXPECT_TRUE(definition.decorations);
    EXPECT_FALSE(definition.always_on_bottom);
    EXPECT_FALSE(definition.always_on_top);
    EXPECT_FALSE(definition.visible_on_all_workspaces);
    EXPECT_FALSE(definition.content_protected);
    EXPECT_FALSE(definition.skip_taskbar);
    EXPECT_FALSE(definition.theme);
    EXPECT_EQ(definition.title_bar_style, TitleBarStyle::Visible);
    EXPECT_FALSE(definition.hidden_title);
    EXPECT_FALSE(definition.accept_first_mouse);
    EXPECT_TRUE(definition.shadow);
    EXPECT_FALSE(definition.window_effects);
    EXPECT_FALSE(definition.incognito);
    EXPECT_FALSE(definition.zoom_hotkeys);
    EXPECT_FALSE(definition.browser_extensions);
    EXPECT_FALSE(definition.use_https_scheme);
    EXPECT_FALSE(definition.devtools);
    EXPECT_FALSE(definition.background_color);
    EXPECT_FALSE(definition.background_throttling);
    EXPECT_FALSE(definition.javascript_disabled);
    EXPECT_TRUE(definition.link_previews);
    EXPECT_FALSE(definition.hide_input_accessory_view);
    EXPECT_EQ(definition.scroll_bar_style, ScrollBarStyle::Default);
    EXPECT_TRUE(definition.autofill);
    EXPECT_TRUE(definition.accelerated_compositing);
}

TEST(WindowDefinition, OperatorWindow) {
    AppContext context = built();
    // expected starts from the defaults pinned above, so only the fields set here differ, and the
    // comparison covers every other field.
    WindowDefinition expected;
    expected.label = "operator";
    expected.url = "index.html";
    expected.title = "Lumacast";
    expected.width = 1280;
    expected.height = 800;
    expected.min_width = 960;
    expected.min_height = 600;
    expected.accelerated_compositing = false;
    // Every other field is the default: a framed, resizable window in the task bar.
    EXPECT_EQ(window(context, "operator"), expected);
    // The window title follows the product name in the identity.
    EXPECT_EQ(window(context, "operator").title, context.identity.product_name);
}

TEST(WindowDefinition, OutputWindow) {
    AppContext context = built();
    WindowDefinition expected;
    expected.label = "output";
    expected.url = "output.html";
    expected.title = "Lumacast Output";
    // 960 × 540 equals windowed_width and windowed_height, the framed size placement gives the
    // output window.
    expected.width = 960;
    expected.height = 540;
    // Starts undecorated and on top; each placement sets both flags again for the mode it picks.
    expected.decorations = false;
    expected.always_on_top = true;
    expected.skip_taskbar = true;
    // The console keeps the focus at start-up; the operator can still focus the output.
    expected.focus = false;
    // The background is opaque black.
    expected.background_color = Rgba{0, 0, 0, 255};
    // No minimum size: the host may make it as small as the system allows.
    EXPECT_EQ(window(context, "output"), expected);
    // Unlike the operator window's 960 × 600 minimum, both minimums here are empty.
    EXPECT_FALSE(window(context, "output").min_width);
    EXPECT_FALSE(window(context, "output").min_height);
}
