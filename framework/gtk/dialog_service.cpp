/*
 * Shows the dialog service's dialogs with GTK. A call's arguments are checked first, and any error
 * fails the call before a widget exists. Otherwise a message dialog or file chooser is built, tied
 * to the calling page's window and shown, and the call returns at once. Its Responder is answered
 * later from the dialog's signals. Each dialog holds a heap PendingDialog whose lifetime is bound
 * to its "response" connection, and carries the asking window's label so that page_ended can find
 * and destroy it.
 */
#include "framework/gtk/dialog_service.hpp"

#include "framework/context.hpp"
#include "framework/gtk/gobject_ptr.hpp"
#include "framework/gtk/native_windows.hpp"
#include "framework/platform/platform.hpp"
#include "framework/services/call_args.hpp"

#include <gtk/gtk.h>

#include <cstdio>
#include <exception>
#include <filesystem>
#include <vector>

namespace lumacast::gtk {

namespace {

using nlohmann::json;

// The kind fixes the reply's shape: Message replies a boolean, Open and Save a path, an array of
// paths, or null.
enum class DialogKind { Message, Open, Save };

// Each dialog carries the label of the window whose page asked for it.
constexpr const char* asking_window_key = "lumacast-asking-window";

// What a dialog needs until it answers; owned by the dialog's signal connection.
struct PendingDialog {
    DialogKind kind = DialogKind::Message;
    // Set from `many` in show_picker, so it is false for Save and for Message.
    bool multiple = false;
    Responder responder;
};

// A dialog that goes without a choice (closed, or its window gone) answers no, or no path.
std::string unanswered(DialogKind kind) {
    // The reply is JSON text, so these are the JSON literals false and null.
    return kind == DialogKind::Message ? "false" : "null";
}

// With one file the reply is a JSON string, or null when none is chosen; with several it is an
// array, which may be empty.
std::string chosen_paths(GtkFileChooser* chooser, bool multiple) {
    if (!multiple) {
        g_autofree char* file = gtk_file_chooser_get_filename(chooser);
        return file ? reply_text(json(file)) : "null";
    }
    json paths = json::array();
    // The list and its strings belong to the caller and are freed with g_free below.
    GSList* files = gtk_file_chooser_get_filenames(chooser);
    for (GSList* item = files; item; item = item->next)
        paths.push_back(static_cast<const char*>(item->data));
    g_slist_free_full(files, g_free);
    return reply_text(paths);
}

// The answer starts as unanswered, so Cancel, No or a closed dialog give false or null. Only OK or
// Yes make a message true, and only Accept reads a picker's paths. Exceptions from building the
// JSON fail the call instead of escaping into GTK.
void response_cb(GtkDialog* dialog, gint response, gpointer data) {
    auto* pending = static_cast<PendingDialog*>(data);
    try {
        std::string answer = unanswered(pending->kind);
        if (pending->kind == DialogKind::Message) {
            if (response == GTK_RESPONSE_OK || response == GTK_RESPONSE_YES)
                answer = "true";
        } else if (response == GTK_RESPONSE_ACCEPT) {
            answer = chosen_paths(GTK_FILE_CHOOSER(dialog), pending->multiple);
        }
        pending->responder.ok(answer);
    } catch (const std::exception& error) {
        pending->responder.fail(std::string("the dialog failed: ") + error.what());
    }
    // Destroying the dialog releases its signal connection, which runs pending_free_cb.
    gtk_widget_destroy(GTK_WIDGET(dialog));
}

// Runs when the "response" connection is released, whether after a response or because the dialog
// was destroyed without one; it is what deletes the PendingDialog.
void pending_free_cb(gpointer data, GClosure*) {
    auto* pending = static_cast<PendingDialog*>(data);
    // A dialog destroyed with its window never sent a response.
    pending->responder.ok(unanswered(pending->kind));
    delete pending;
}

// Modal to its own window only: the dialog and that window get a group of their own, so the
// other window keeps taking input while the dialog is open.
void attach_to(GtkWindow* dialog, GtkWindow* parent) {
    // Without a parent the dialog is not tied to any window group.
    if (!parent)
        return;
    gtk_window_set_transient_for(dialog, parent);
    gtk_window_set_destroy_with_parent(dialog, TRUE);
    if (!gtk_window_has_group(parent)) {
        GtkWindowGroup* group = gtk_window_group_new();
        gtk_window_group_add_window(group, parent);
        g_object_unref(group); // the window holds it
    }
    // The dialog joins the parent's own group, so its modal grab covers only that window.
    gtk_window_group_add_window(gtk_window_get_group(parent), dialog);
}

void show(GtkWidget* dialog, GtkWindow* parent, const std::string& asking_window, PendingDialog* pending) {
    // The label is copied and freed together with the dialog; page_ended matches on it.
    g_object_set_data_full(G_OBJECT(dialog), asking_window_key, g_strdup(asking_window.c_str()), g_free);
    attach_to(GTK_WINDOW(dialog), parent);
    gtk_window_set_modal(GTK_WINDOW(dialog), TRUE);
    // The connection takes ownership of `pending`; pending_free_cb is its destroy notifier.
    g_signal_connect_data(dialog, "response", G_CALLBACK(response_cb), pending, pending_free_cb,
                          GConnectFlags(0));
    gtk_widget_show_all(dialog);
    gtk_window_present(GTK_WINDOW(dialog));
}

// Matching is exact: "Warning" is rejected, and an absent kind means info.
Result<GtkMessageType> message_type(const std::optional<std::string>& kind) {
    if (!kind || *kind == "info")
        return GTK_MESSAGE_INFO;
    if (*kind == "warning")
        return GTK_MESSAGE_WARNING;
    if (*kind == "error")
        return GTK_MESSAGE_ERROR;
    return Error{"invalid argument kind: expected \"info\", \"warning\" or \"error\""};
}

Result<GtkButtonsType> buttons_type(const std::optional<std::string>& buttons) {
    if (!buttons || *buttons == "Ok")
        return GTK_BUTTONS_OK;
    if (*buttons == "OkCancel")
        return GTK_BUTTONS_OK_CANCEL;
    if (*buttons == "YesNo")
        return GTK_BUTTONS_YES_NO;
    return Error{"invalid argument buttons: expected \"Ok\", \"OkCancel\" or \"YesNo\""};
}

// All four arguments are read before any is checked, so the first error is reported in the order
// message, title, kind, buttons; only message is required.
Status show_message(const CallArgs& args, GtkWindow* parent, const std::string& asking_window,
                    const std::string& default_title, const Responder& responder) {
    auto message = args.string("message");
    auto title = args.optional_string("title");
    auto kind = args.optional_string("kind");
    auto buttons = args.optional_string("buttons");
    if (!message)
        return message.error();
    if (!title)
        return title.error();
    if (!kind)
        return kind.error();
    if (!buttons)
        return buttons.error();
    auto type = message_type(*kind);
    if (!type)
        return type.error();
    auto button_set = buttons_type(*buttons);
    if (!button_set)
        return button_set.error();

    // The text goes in as a plain string, never as a format or as markup.
    GtkWidget* dialog =
        gtk_message_dialog_new(parent, GTK_DIALOG_MODAL, *type, *button_set, "%s", message->c_str());
    // A call without a title gets the service's default title, the product name.
    gtk_window_set_title(GTK_WINDOW(dialog), title->value_or(default_title).c_str());
    show(dialog, parent, asking_window, new PendingDialog{DialogKind::Message, false, responder});
    return success();
}

Status show_picker(DialogKind kind, const CallArgs& args, GtkWindow* parent, const std::string& asking_window,
                   const Responder& responder) {
    auto title = args.optional_string("title");
    auto directory = args.optional_bool("directory", false);
    auto multiple = args.optional_bool("multiple", false);
    auto default_path = args.optional_string("defaultPath");
    if (!title)
        return title.error();
    if (!directory)
        return directory.error();
    if (!multiple)
        return multiple.error();
    if (!default_path)
        return default_path.error();
    // GTK takes the path as a C string, so an embedded NUL would silently cut it short.
    if (*default_path && (*default_path)->find('\0') != std::string::npos)
        return Error{"invalid argument defaultPath: the path holds a NUL character"};

    bool save = kind == DialogKind::Save;
    // Save wins over directory: {directory: true} on save still opens a save chooser.
    GtkFileChooserAction action = save         ? GTK_FILE_CHOOSER_ACTION_SAVE
                                  : *directory ? GTK_FILE_CHOOSER_ACTION_SELECT_FOLDER
                                               : GTK_FILE_CHOOSER_ACTION_OPEN;
    std::string heading = title->value_or(save ? "Save" : (*directory ? "Choose a folder" : "Open"));
    GtkWidget* dialog =
        gtk_file_chooser_dialog_new(heading.c_str(), parent, action, "_Cancel", GTK_RESPONSE_CANCEL,
                                    save ? "_Save" : "_Open", GTK_RESPONSE_ACCEPT, nullptr);
    GtkFileChooser* chooser = GTK_FILE_CHOOSER(dialog);
    // Multiple selection is ignored for save; an open with multiple true replies an array, even
    // with one file.
    bool many = !save && *multiple;
    gtk_file_chooser_set_select_multiple(chooser, many);
    if (save)
        gtk_file_chooser_set_do_overwrite_confirmation(chooser, TRUE);
    // An empty defaultPath counts as absent. Given "/home/u/report.txt" on save, the chooser opens
    // in /home/u with report.txt as the name; on open, that file is preselected.
    if (*default_path && !(*default_path)->empty()) {
        std::filesystem::path path(**default_path);
        std::error_code error;
        // The error_code form does not throw: a missing path is simply not a directory and takes
        // the file branch.
        if (std::filesystem::is_directory(path, error)) {
            gtk_file_chooser_set_current_folder(chooser, path.c_str());
        } else {
            if (path.has_parent_path())
                gtk_file_chooser_set_current_folder(chooser, path.parent_path().c_str());
            if (save)
                gtk_file_chooser_set_current_name(chooser, path.filename().c_str());
            else
                gtk_file_chooser_set_filename(chooser, path.c_str());
        }
    } else {
        // Left alone, GTK opens on its recently used files, where a folder picker has nothing
        // to choose and a typed path is not taken: start in the home folder instead.
        gtk_file_chooser_set_current_folder(chooser, g_get_home_dir());
    }
    show(dialog, parent, asking_window, new PendingDialog{kind, many, responder});
    return success();
}

} // namespace

DialogService::DialogService(std::string default_title) : m_default_title(std::move(default_title)) {}

// Every failure, bad arguments or an unknown operation included, is reported through the
// responder; success is answered later by the dialog.
void DialogService::call(std::string_view operation, CommandCall& call) {
    const Responder responder = call.responder;
    auto args = CallArgs::from(call.args);
    if (!args) {
        responder.fail(args.error().message);
        return;
    }
    // The GTK application knows its windows; a call from anywhere else has no parent to offer.
    auto* windows = dynamic_cast<NativeWindows*>(call.app);
    // Parent is null when the app is not a NativeWindows; the dialog then shows unattached.
    GtkWindow* parent = windows ? windows->native_window(call.source.window_label) : nullptr;
    // This error remains only when the operation matches none of message, open and save.
    Status shown = Error{"dialog." + std::string(operation) + " is not an operation of the dialogs"};
    const std::string& asking = call.source.window_label;
    if (operation == "message")
        shown = show_message(*args, parent, asking, m_default_title, responder);
    else if (operation == "open")
        shown = show_picker(DialogKind::Open, *args, parent, asking, responder);
    else if (operation == "save")
        shown = show_picker(DialogKind::Save, *args, parent, asking, responder);
    if (!shown)
        responder.fail(shown.error().message);
}

void DialogService::page_ended(std::string_view window_label) {
    // The list holds no references of its own: each dialog of the page is held until the
    // loop that destroys them has reached it.
    std::vector<GObjectPtr<GtkWidget>> asked;
    GList* windows = gtk_window_list_toplevels();
    for (GList* item = windows; item; item = item->next) {
        const auto* asking =
            static_cast<const char*>(g_object_get_data(G_OBJECT(item->data), asking_window_key));
        // Only dialogs tagged by show carry the key; other toplevels yield null and are skipped.
        if (asking && window_label == asking)
            asked.push_back(GObjectPtr<GtkWidget>::adopt(GTK_WIDGET(g_object_ref(item->data))));
    }
    g_list_free(windows);
    // Destroyed without a response, a dialog answers its call as unanswered.
    for (const auto& dialog : asked)
        gtk_widget_destroy(dialog.get());
}

// alert resolves with undefined, and confirm with the parsed reply, true or false. Only the first
// argument is shown, as a string, and no argument gives an empty message. Without the message
// handler the promise is rejected.
std::string DialogService::page_script() const {
    return R"JS((() => {
  // alert and confirm show the host's message dialog and answer with a promise; the page's
  // own versions would block its script thread.
  const show = (args) => {
    const channel = window.webkit && window.webkit.messageHandlers && window.webkit.messageHandlers.lumacast;
    return channel ? channel.postMessage({cmd: 'dialog.message', args}).then((text) => JSON.parse(text))
                   : Promise.reject('the host is not reachable from this page');
  };
  const text = (values) => (values.length === 0 ? '' : String(values[0]));
  window.alert = function alert(...values) {
    return show({message: text(values), buttons: 'Ok'}).then(() => undefined);
  };
  window.confirm = function confirm(...values) {
    return show({message: text(values), buttons: 'OkCancel'});
  };
})();)JS";
}

ServiceFactory make_dialog_service() {
    return [](ServiceEnv& env) -> std::unique_ptr<Service> {
        // Each service made takes its default title from the application identity's product name.
        return std::make_unique<DialogService>(env.context.identity.product_name);
    };
}

} // namespace lumacast::gtk
