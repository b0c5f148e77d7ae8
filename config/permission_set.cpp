/*
 * Builds the program's permission set from one constant table of operations and grant counts.
 * make_permission_set walks the table and gives each operation as many grants as its count, each
 * made by local_grant for local pages of the two labelled windows. It keys them by the parsed
 * operation name, then adds the file-system scope and the host-command setting. granted_operations
 * exposes the same table, in its own order.
 */
#include "config/permission_set.hpp"

#include "config/file_access_scope.hpp"

#include <iterator>

namespace lumacast {

namespace {

// Every operation of every service the pages may call. Those of services the program has no
// use for (images, menus, tray…) are granted all the same and answer that they are not
// supported. Twenty-five operations hold a second, equal grant; it changes no decision.
constexpr GrantedOperation operation_table[] = {
    {"app.name", 1},
    {"app.version", 1},
    {"app.identifier", 1},
    {"app.framework_version", 1},
    {"app.package_type", 1},
    {"app.supports_multiple_windows", 1},
    {"app.register_listener", 1},
    {"app.remove_listener", 1},

    {"dialog.message", 1},
    {"dialog.open", 1},
    {"dialog.save", 1},

    {"event.emit", 2},
    {"event.emit_to", 2},
    {"event.listen", 2},
    {"event.unlisten", 2},

    {"fs.exists", 2},
    {"fs.read_dir", 2},
    {"fs.stat", 1},
    {"fs.read_file", 2},
    {"fs.read_text_file", 1},
    {"fs.open_lines", 1},
    {"fs.next_lines", 2},
    {"fs.mkdir", 1},

    {"image.new", 1},
    {"image.from_bytes", 1},
    {"image.from_path", 1},
    {"image.rgba", 1},
    {"image.size", 1},

    {"menu.new", 1},
    {"menu.create_default", 1},
    {"menu.append", 1},
    {"menu.prepend", 1},
    {"menu.insert", 1},
    {"menu.remove", 1},
    {"menu.remove_at", 1},
    {"menu.items", 1},
    {"menu.get", 1},
    {"menu.text", 1},
    {"menu.set_text", 1},
    {"menu.is_checked", 1},
    {"menu.set_checked", 1},
    {"menu.is_enabled", 1},
    {"menu.set_enabled", 1},
    {"menu.set_icon", 1},
    {"menu.set_accelerator", 1},
    {"menu.popup", 1},
    {"menu.set_as_app_menu", 1},
    {"menu.set_as_window_menu", 1},
    {"menu.set_as_help_menu", 1},
    {"menu.set_as_windows_menu", 1},

    {"path.basename", 2},
    {"path.dirname", 2},
    {"path.extname", 2},
    {"path.is_absolute", 2},
    {"path.join", 2},
    {"path.normalize", 2},
    {"path.resolve", 2},
    {"path.resolve_directory", 2},

    {"resources.close", 1},

    {"store.load", 1},
    {"store.get_store", 1},
    {"store.get", 1},
    {"store.set", 1},
    {"store.has", 1},
    {"store.delete", 1},
    {"store.keys", 1},
    {"store.values", 1},
    {"store.entries", 1},
    {"store.length", 1},
    {"store.clear", 1},
    {"store.reset", 1},
    {"store.reload", 1},
    {"store.save", 1},

    {"tray.new", 1},
    {"tray.get_by_id", 1},
    {"tray.remove_by_id", 1},
    {"tray.set_icon", 1},
    {"tray.set_title", 1},
    {"tray.set_tooltip", 1},
    {"tray.set_menu", 1},
    {"tray.set_visible", 1},
    {"tray.set_show_menu_on_left_click", 1},
    {"tray.set_icon_as_template", 1},
    {"tray.set_icon_with_as_template", 1},
    {"tray.set_temp_dir_path", 1},

    {"webview.list", 2},
    {"webview.position", 2},
    {"webview.size", 2},
    {"webview.toggle_devtools", 2},

    {"window.create", 1},
    {"window.show", 1},
    {"window.hide", 1},
    {"window.close", 1},
    {"window.list", 1},
    {"window.set_position", 1},
    {"window.set_size", 1},
    {"window.set_fullscreen", 1},
    {"window.set_decorations", 1},
    {"window.set_always_on_top", 1},
    {"window.set_focus", 1},
    {"window.toggle_maximize", 1},
    {"window.inner_position", 1},
    {"window.inner_size", 1},
    {"window.outer_position", 2},
    {"window.outer_size", 2},
    {"window.scale_factor", 1},
    {"window.title", 1},
    {"window.theme", 1},
    {"window.is_always_on_top", 1},
    {"window.is_closable", 1},
    {"window.is_decorated", 1},
    {"window.is_enabled", 1},
    {"window.is_focused", 1},
    {"window.is_fullscreen", 1},
    {"window.is_maximizable", 1},
    {"window.is_maximized", 1},
    {"window.is_minimizable", 1},
    {"window.is_minimized", 1},
    {"window.is_resizable", 1},
    {"window.is_visible", 1},
    {"window.displays", 2},
    {"window.current_display", 2},
    {"window.display_from_point", 1},
    {"window.primary_display", 2},
    {"window.cursor_position", 1},
    {"window.activity_name", 1},
    {"window.scene_identifier", 1},
};

// These names reach the grants only as window label patterns, so they must stay equal to the
// labels that window_definitions.cpp gives its two windows.
constexpr std::string_view granted_windows[] = {"operator", "output"};

// Each call builds a fresh grant. Setting origin.local ties it to pages served by the host's own
// scheme, as CallSource.local marks them. It holds one label pattern per name above, in that
// order.
PermissionGrant local_grant() {
    PermissionGrant grant;
    grant.origin.local = true;
    for (std::string_view window : granted_windows)
        grant.window_patterns.push_back(label_pattern(window));
    return grant;
}

} // namespace

// The span views the static constexpr array itself, so it stays valid for the whole run and
// nothing is copied.
std::span<const GrantedOperation> granted_operations() {
    return operation_table;
}

PermissionSet make_permission_set() {
    PermissionSet set;
    // Each entry's count sets the size of its grant list. For example, {"event.emit", 2} yields
    // two identical local grants and {"fs.stat", 1} yields one.
    for (const GrantedOperation& entry : operation_table) {
        std::vector<PermissionGrant> grants;
        for (int i = 0; i < entry.grants; ++i)
            grants.push_back(local_grant());
        // Names are parsed here, when the set is made, not when a page calls the operation.
        set.allowed.emplace(OperationId::parse(entry.name), std::move(grants));
    }
    // The key "fs" is the service prefix of the fs.* operations above, and make_file_access_scope
    // supplies the folders those operations may reach.
    set.global_scopes.emplace("fs", make_file_access_scope());
    set.app_commands_checked = false;
    return set;
}

} // namespace lumacast
