#include "config/file_access_scope.hpp"
#include "framework/permissions/file_scope.hpp"
#include "tests/support/temp_folder.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>

namespace lumacast {
namespace {

namespace fs = std::filesystem;

FileScope compiled(const FileAccessScope& lists, const UserFolders& folders) {
    auto scope = FileScope::compile(lists, folders, false);
    if (!scope) {
        ADD_FAILURE() << scope.error().message;
        return {};
    }
    return std::move(*scope);
}

// A real tree: the program's folders under share/, a media folder with hidden entries, and
// links that lead into and around the web view's data folder.
class FileScopeTree : public testing::Test {
  protected:
    void SetUp() override {
        app = root / "share/com.olvarn.lumacast";
        web = app / "EBWebView";
        fs::create_directories(web / "Default/deep");
        touch(web / "Default/deep/Cookies");
        fs::create_directories(root / "media/.dotfolder");
        touch(root / "media/a.jpg");
        touch(root / "media/.hidden");
        touch(root / "media/.dotfolder/b.png");
        fs::create_symlink(web / "Default", root / "into-web");
        fs::create_symlink(root / "media", root / "to-media");
        fs::create_symlink(web, root / "web-folder-link");
        fs::create_symlink(root / "share", root / "alias");

        folders = UserFolders{.config = (root / "config/com.olvarn.lumacast").string(),
                              .data = app.string(),
                              .local_data = app.string(),
                              .cache = (root / "cache/com.olvarn.lumacast").string(),
                              .log = (app / "logs").string()};
        scope = compiled(make_file_access_scope(), folders);
    }

    static void touch(const fs::path& path) { std::ofstream(path) << "x"; }
    static std::string backslashed(std::string path) {
        std::replace(path.begin(), path.end(), '/', '\\');
        return path;
    }

    testing_support::TempFolder temp{"lumacast-scope"};
    const fs::path& root = temp.root();
    fs::path app, web;
    UserFolders folders;
    FileScope scope;
};

TEST_F(FileScopeTree, Decisions) {
    const std::string r = root.string();
    const std::string w = web.string();
    struct Case {
        std::string path;
        bool allowed;
    } cases[] = {
        {r, true},
        {r + "/media", true},
        {r + "/media/a.jpg", true},
        {r + "/media/.hidden", true},
        {r + "/media/.dotfolder/b.png", true},
        {"/", true},
        {app.string(), true},
        // The web view's data folder itself, but nothing inside it, at any depth.
        {w, true},
        {w + "/Default", false},
        {w + "/Default/deep/Cookies", false},
        {w + "/Default/deep/missing", false},
        {r + "/share/com.olvarn.lumacast/ebwebview/Default", false},
        {r + "/share/COM.OLVARN.LUMACAST/EBWEBVIEW/x/y", false},
        // Links are decided by their targets.
        {r + "/into-web", false},
        {r + "/into-web/deep", false},
        {r + "/to-media", true},
        {r + "/web-folder-link", true},
        {r + "/web-folder-link/Default", false},
        // A spelling of the folder through another link still names it.
        {r + "/alias/com.olvarn.lumacast/EBWebView/Default", false},
        // Missing paths are decided as named, and by where they would land.
        {r + "/missing/file.jpg", true},
        {r + "/missing/../share/com.olvarn.lumacast/EBWebView/new", false},
        {r + "/web-folder-link/new-folder", false},
        // Either separator.
        {backslashed(r + "/media/a.jpg"), true},
        {backslashed(w), true},
        {backslashed(w + "/Default/deep/Cookies"), false},
        {r + "/media\\a.jpg", true},
        // Nothing to decide, or not a text.
        {"", false},
        {std::string("/tmp/a\0b", 8), false},
        {r + "/media/\xFF", false},
    };
    for (const Case& c : cases) {
        Status decision = decide_path(c.path, scope, FileScope{});
        EXPECT_EQ(bool(decision), c.allowed) << c.path;
        if (!decision) {
            EXPECT_EQ(decision.error().message, "forbidden path: " + c.path);
        }
    }
}

TEST_F(FileScopeTree, TheServicesOwnScopeStandsBesideTheConfiguredOne) {
    FileAccessScope own_lists{.allow = {}, .deny = {ScopeValue{{"path", (root / "media/**").string()}}}};
    FileScope own = compiled(own_lists, folders);
    EXPECT_FALSE(decide_path((root / "media/a.jpg").string(), scope, own));
    EXPECT_TRUE(decide_path((root / "to-media").string(), scope, own)); // the folder itself

    // Either scope's allow admits; neither admits by itself what no pattern covers.
    FileAccessScope narrow{.allow = {ScopeValue("/nowhere/**")}, .deny = {}};
    FileScope configured = compiled(narrow, folders);
    FileAccessScope own_allow{.allow = {ScopeValue{{"path", "$APP_DATA/**"}}}, .deny = {}};
    FileScope own_allowing = compiled(own_allow, folders);
    EXPECT_TRUE(decide_path((app / "logs").string(), configured, own_allowing));
    EXPECT_FALSE(decide_path((root / "media").string(), configured, own_allowing));
}

TEST_F(FileScopeTree, PatternsMeetCanonicalPathsAndDropParentComponents) {
    // The folders as the system may report them: through a link. Decided paths are canonical,
    // so only the pattern's canonical form can meet them.
    UserFolders through_link = folders;
    through_link.local_data = (root / "alias/com.olvarn.lumacast").string();
    FileScope linked = compiled(make_file_access_scope(), through_link);
    EXPECT_FALSE(decide_path((web / "Default").string(), linked, FileScope{}));
    EXPECT_FALSE(
        decide_path((root / "alias/com.olvarn.lumacast/EBWebView/Default").string(), linked, FileScope{}));

    // ".." in a pattern is dropped, never followed: this entry covers the data folder only.
    FileAccessScope lists{.allow = {ScopeValue{{"path", "$APP_DATA/../**"}}}, .deny = {}};
    FileScope dropped = compiled(lists, folders);
    EXPECT_TRUE(decide_path((app / "logs").string(), dropped, FileScope{}));
    EXPECT_FALSE(decide_path((root / "share/other").string(), dropped, FileScope{}));
}

TEST(FileScope, EntriesWithoutTheirFolderContributeNothing) {
    FileScope scope = compiled(make_file_access_scope(), UserFolders{});
    EXPECT_TRUE(scope.deny_patterns().empty());
    // "**", "**/*" and the builder's home remain; its two spellings compile to one pattern.
    std::vector<std::string> texts;
    for (const WildcardPattern& pattern : scope.allow_patterns())
        texts.push_back(pattern.text());
    EXPECT_EQ(texts, (std::vector<std::string>{"**", "**/*", build_account_home() + "/**"}));
    EXPECT_TRUE(decide_path("/anything", scope, FileScope{}));
}

TEST(FileScope, SubstitutedFoldersStandForThemselves) {
    // Home folders whose names hold wildcard characters; none of these paths exists.
    struct Case {
        std::string home;
        std::string lookalike; // a home that the folder's name would match as a pattern
    } cases[] = {
        {"/tmp/we[i]rd", "/tmp/weird"}, {"/tmp/br[ack", ""},       {"/tmp/st*r", "/tmp/stXr"},
        {"/tmp/why?", "/tmp/whyX"},     {"/tmp/[!a]b", "/tmp/cb"}, {"/tmp/a]b", ""},
        {"/tmp/**", "/tmp/x/y"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.home);
        const std::string app = c.home + "/.local/share/com.olvarn.lumacast";
        UserFolders folders{.config = c.home + "/.config/com.olvarn.lumacast",
                            .data = app,
                            .local_data = app,
                            .cache = c.home + "/.cache/com.olvarn.lumacast",
                            .log = app + "/logs"};
        auto scope = FileScope::compile(make_file_access_scope(), folders, false);
        ASSERT_TRUE(scope) << scope.error().message;
        EXPECT_FALSE(decide_path(app + "/EBWebView/sub", *scope, FileScope{}));
        EXPECT_FALSE(decide_path(app + "/ebwebview/Default/Cookies", *scope, FileScope{}));
        EXPECT_TRUE(decide_path(app + "/EBWebView", *scope, FileScope{}));
        if (!c.lookalike.empty()) {
            EXPECT_TRUE(decide_path(c.lookalike + "/.local/share/com.olvarn.lumacast/EBWebView/sub", *scope,
                                    FileScope{}));
        }
    }
}

TEST(FileScope, APatternThatDoesNotCompileIsAFault) {
    const std::string bad[] = {"/a/[b", "/a/b**", "/a/[z-a]", "/a/\xFF/**"};
    for (const std::string& pattern : bad) {
        SCOPED_TRACE(pattern);
        for (bool deny : {false, true}) {
            FileAccessScope lists{.allow = {ScopeValue("**")}, .deny = {}};
            (deny ? lists.deny : lists.allow).push_back(ScopeValue{{"path", pattern}});
            auto scope = FileScope::compile(lists, UserFolders{}, false);
            ASSERT_FALSE(scope);
            EXPECT_NE(scope.error().message.find("does not compile"), std::string::npos)
                << scope.error().message;
        }
    }
}

TEST(FileAccessScopeData, EntriesInTheirStoredOrder) {
    FileAccessScope scope = make_file_access_scope();
    std::vector<std::string> allow;
    for (const ScopeValue& entry : scope.allow) {
        ASSERT_TRUE(entry.is_object());
        ASSERT_EQ(entry.size(), 1u);
        allow.push_back(entry.at("path").get<std::string>());
    }
    std::string home = build_account_home();
    std::string back = home;
    std::replace(back.begin(), back.end(), '/', '\\');
    const std::vector<std::string> expected = {
        "$APP_CONFIG",   "$APP_DATA",       "$APP_LOCAL_DATA",    "$APP_CACHE",
        "$APP_LOG",      "$APP_CONFIG",     "$APP_CONFIG/**",     "$APP_DATA",
        "$APP_DATA/**",  "$APP_LOCAL_DATA", "$APP_LOCAL_DATA/**", "$APP_CACHE",
        "$APP_CACHE/**", "$APP_LOG",        "$APP_LOG/**",        "**",
        "**/*",          home + "/**",      back + "\\**",
    };
    EXPECT_EQ(allow, expected);
    ASSERT_EQ(scope.deny.size(), 1u);
    EXPECT_EQ(scope.deny[0], (ScopeValue{{"path", "$APP_LOCAL_DATA/EBWebView/**"}}));
    EXPECT_FALSE(home.empty());
    EXPECT_EQ(home.front(), '/');
}

TEST(FileAccessScopeData, DeniesTheFolderTheWebViewKeepsItsDataIn) {
    // The scope is configured here and the folder is made by the web view's layer: should the
    // two drift apart, the web view's cookies and caches would open to the pages.
    const char* identifier = "com.olvarn.lumacast";
    FileScope scope = compiled(make_file_access_scope(), user_folders(identifier));
    const fs::path web = web_data_folder(identifier);
    EXPECT_FALSE(decide_path((web / "Default/Cookies").string(), scope, FileScope{})) << web;
    EXPECT_TRUE(decide_path((web.parent_path() / "settings.json").string(), scope, FileScope{})) << web;
}

} // namespace
} // namespace lumacast
