/*
 * Tests the permission authority against the program's own permission set and against small
 * hand-made sets. The first test checks the shape of the table that make_permission_set returns.
 * The ProgramAuthority fixture builds one authority from that table. Its tests call
 * allow_operation and allow_host_command with sources from local_page and remote_page, and check
 * both the returned Status and that a refusal names what was asked. The last test builds its own
 * set to show four rules: a denial beats a grant, remote grants match by URL and web-view label,
 * duplicate grants change nothing, and checked host commands are looked up like operations.
 */
#include "config/permission_set.hpp"
#include "framework/permissions/permission_authority.hpp"

#include <gtest/gtest.h>

#include <set>

namespace lumacast {
namespace {

// Source for a page served by the program itself: the window and web-view labels are both the
// given name, and local is set.
CallSource local_page(std::string window) {
    return CallSource{.window_label = window,
                      .webview_label = window,
                      .url = "lumacast://localhost/index.html",
                      .local = true};
}

// The same labels as local_page, but with local false and a web URL, so grants with a local origin
// do not serve it.
CallSource remote_page(std::string window) {
    return CallSource{
        .window_label = window, .webview_label = window, .url = "https://example.com/", .local = false};
}

class ProgramAuthority : public testing::Test {
  protected:
    // Each test gets a fresh authority that owns a copy of the program's table.
    PermissionAuthority authority{make_permission_set()};
};

TEST(PermissionSetTable, HoldsTheGrantedOperations) {
    PermissionSet set = make_permission_set();
    std::size_t grants = 0;
    std::size_t doubled = 0;
    std::set<std::string> services;
    // allowed maps an id with a service part to its list of grants; the loop tallies services,
    // grants and ids holding exactly two grants.
    for (const auto& [id, list] : set.allowed) {
        services.insert(id.service);
        grants += list.size();
        // With 127 non-empty lists, 152 grants and 25 lists of two, the other 102 lists hold one
        // grant each (102 + 25 × 2 = 152), so no list holds more than two.
        doubled += list.size() == 2;
        ASSERT_FALSE(list.empty());
        for (const PermissionGrant& grant : list) {
            // Every grant equals the first in its list, so a second grant repeats the first and
            // cannot change a decision.
            EXPECT_EQ(grant, list.front()) << id.to_string();
            EXPECT_TRUE(grant.origin.local);
            ASSERT_EQ(grant.window_patterns.size(), 2u);
            EXPECT_EQ(grant.window_patterns[0].text(), "operator");
            EXPECT_EQ(grant.window_patterns[1].text(), "output");
            EXPECT_TRUE(grant.webview_patterns.empty());
            EXPECT_FALSE(grant.scope_ref);
        }
    }
    EXPECT_EQ(set.allowed.size(), 127u);
    // granted_operations yields one entry per name, so a size equal to the id count means no name
    // appears twice.
    EXPECT_EQ(granted_operations().size(), 127u); // no name repeats in the table
    EXPECT_EQ(grants, 152u);
    EXPECT_EQ(doubled, 25u);
    EXPECT_EQ(services, (std::set<std::string>{"app", "dialog", "event", "fs", "image", "menu", "path",
                                               "resources", "store", "tray", "webview", "window"}));
    EXPECT_TRUE(set.denied.empty());
    EXPECT_TRUE(set.operation_scopes.empty());
    ASSERT_EQ(set.global_scopes.size(), 1u);
    EXPECT_TRUE(set.global_scopes.contains("fs"));
    // With this flag false, host commands are not looked up in the table; the host-command tests
    // below rely on that.
    EXPECT_FALSE(set.app_commands_checked);
}

TEST_F(ProgramAuthority, EveryGrantedOperationPassesFromBothWindows) {
    for (const GrantedOperation& operation : granted_operations()) {
        for (const char* window : {"operator", "output"}) {
            // Every grant lists both window patterns, so each operation must pass from either
            // window.
            EXPECT_TRUE(authority.allow_operation(operation.name, local_page(window)))
                << operation.name << " from " << window;
        }
    }
}

TEST_F(ProgramAuthority, OtherWindowsGetNoServiceOperation) {
    for (const GrantedOperation& operation : granted_operations()) {
        // Label patterns match exactly and case-sensitively, so a different case, a trailing
        // space, another name or an empty label all fail.
        for (const char* window : {"Operator", "OUTPUT", "operator ", "settings", ""}) {
            Status decision = authority.allow_operation(operation.name, local_page(window));
            ASSERT_FALSE(decision) << operation.name << " from " << window;
            // A refusal's message must contain the operation name, so a failure can be traced to
            // its call.
            EXPECT_NE(decision.error().message.find(operation.name), std::string::npos);
        }
    }
}

TEST_F(ProgramAuthority, OperationsOutsideTheTableAreRefused) {
    // The first names are absent from the table; the rest are malformed: an empty operation or
    // service part, an extra segment, and a service in upper case.
    for (const char* name : {"fs.write_file", "fs.write_text_file", "fs.copy_file", "fs.rename", "fs.remove",
                             "window.set_title", "window.center", "window.minimize", "store.destroy",
                             "dialog", "fs.", ".read_dir", "fs.read_dir.x", "FS.read_dir"}) {
        for (const char* window : {"operator", "output"}) {
            Status decision = authority.allow_operation(name, local_page(window));
            ASSERT_FALSE(decision) << name;
            EXPECT_NE(decision.error().message.find(name), std::string::npos) << decision.error().message;
        }
    }
}

TEST_F(ProgramAuthority, PagesThatAreNotLocalAreRefusedEverything) {
    for (const char* window : {"operator", "output"}) {
        // A remote page is refused even for granted operations, because every grant in the table
        // has a local origin.
        EXPECT_FALSE(authority.allow_operation("fs.read_dir", remote_page(window)));
        EXPECT_FALSE(authority.allow_operation("event.emit", remote_page(window)));
        for (const char* command : {"list_displays", "place_output_window", "path_exists"}) {
            // Host commands are refused for remote pages even though app_commands_checked is
            // false, so the origin is checked before the lookup is skipped.
            Status decision = authority.allow_host_command(command, remote_page(window));
            ASSERT_FALSE(decision) << command;
            EXPECT_NE(decision.error().message.find(command), std::string::npos);
        }
    }
}

TEST_F(ProgramAuthority, HostCommandsFromLocalPagesPassInAnyWindow) {
    // With commands unchecked, a local page passes any command name, even an unknown one, from any
    // window label.
    for (const char* window : {"operator", "output", "Operator", "anything", ""}) {
        for (const char* command :
             {"list_displays", "place_output_window", "path_exists", "no_such_command"}) {
            EXPECT_TRUE(authority.allow_host_command(command, local_page(window)))
                << command << " in " << window;
        }
    }
}

TEST(PermissionAuthority, FollowsTheSetsOwnRules) {
    // A grant with only a window pattern set; the cases below show that it serves local pages in
    // window main.
    PermissionGrant local_in_main;
    local_in_main.window_patterns = {label_pattern("main")};
    PermissionGrant remote_view;
    // A remote origin whose URL pattern must match the page URL; the grant names web-view labels
    // instead of windows.
    remote_view.origin = GrantOrigin{.local = false, .remote_url = label_pattern("https://ok.example/*")};
    remote_view.webview_patterns = {label_pattern("view-*")};
    PermissionSet set;
    set.allowed[{"fs", "exists"}] = {local_in_main};
    set.allowed[{"fs", "stat"}] = {local_in_main, local_in_main};
    set.allowed[{"fs", "read_dir"}] = {remote_view};
    set.allowed[{"fs", "mkdir"}] = {local_in_main};
    // The same grant is also denied, so that fs.mkdir shows which side wins.
    set.denied[{"fs", "mkdir"}] = {local_in_main};
    // Turns on the table lookup for host commands, which are stored under an empty service part.
    set.app_commands_checked = true;
    set.allowed[{"", "list_displays"}] = {local_in_main};
    PermissionAuthority authority(std::move(set));

    // local keeps its default value, which the cases treat as not local: this source passes the
    // remote grant.
    CallSource remote{.window_label = "w", .webview_label = "view-1", .url = "https://ok.example/page"};
    CallSource other_remote = remote;
    other_remote.url = "https://bad.example/page";

    struct Case {
        const char* name;
        CallSource source;
        bool allowed;
    } cases[] = {
        {"fs.exists", local_page("main"), true},
        {"fs.stat", local_page("main"), true}, // two equal grants decide like one
        {"fs.stat", local_page("other"), false},
        {"fs.mkdir", local_page("main"), false}, // denied wins over allowed
        {"fs.read_dir", remote, true},           // a web-view pattern is enough
        {"fs.read_dir", other_remote, false},
        {"fs.read_dir", local_page("view-1"), false}, // a remote grant never serves a local page
        {"fs.exists",
         CallSource{
             .window_label = "main", .webview_label = "main", .url = "https://ok.example/", .local = false},
         false},
    };
    // Status converts to bool, true when the call is allowed.
    for (const Case& c : cases)
        EXPECT_EQ(bool(authority.allow_operation(c.name, c.source)), c.allowed)
            << c.name << " " << c.source.url;

    // Checked host commands are looked up like operations.
    EXPECT_TRUE(authority.allow_host_command("list_displays", local_page("main")));
    EXPECT_FALSE(authority.allow_host_command("list_displays", local_page("other")));
    // path_exists has no entry, so once commands are checked it is refused even from an allowed
    // window.
    EXPECT_FALSE(authority.allow_host_command("path_exists", local_page("main")));
}

} // namespace
} // namespace lumacast
