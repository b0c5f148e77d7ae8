// The floor for the start-up benchmark: a bare GTK 3 + WebKitGTK program with the program's
// two windows (same titles and sizes, one shared web context), each showing a plain page.
// bench/startup.py --reference runs it beside the program so the two figures come from one
// run on one machine state.

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

namespace {

int open_windows = 0;

void window_destroyed_cb(GtkWidget*, gpointer) {
    if (--open_windows == 0)
        gtk_main_quit();
}

void open_window(WebKitWebContext* context, const char* title, int width, int height, const char* html) {
    GtkWidget* view = webkit_web_view_new_with_context(context);
    GtkWidget* window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
    gtk_window_set_title(GTK_WINDOW(window), title);
    gtk_window_set_default_size(GTK_WINDOW(window), width, height);
    gtk_container_add(GTK_CONTAINER(window), view);
    g_signal_connect(window, "destroy", G_CALLBACK(window_destroyed_cb), nullptr);
    ++open_windows;
    webkit_web_view_load_html(WEBKIT_WEB_VIEW(view), html, "about:blank");
    gtk_widget_show_all(window);
}

} // namespace

int main(int argc, char** argv) {
    gtk_init(&argc, &argv);
    WebKitWebContext* context = webkit_web_context_get_default();
    // A header of text and buttons in the top-left corner, as the console draws one.
    open_window(context, "Lumacast", 1280, 800,
                "<html><body style='margin:0;background:#111;color:#eee;font:14px sans-serif'>"
                "<header style='padding:12px'><b style='color:orange'>Lumacast</b> "
                "<button>Project</button> <button>Black</button></header>"
                "<p style='padding:12px'>A plain page.</p></body></html>");
    open_window(context, "Lumacast Output", 960, 540, "<html><body style='background:#000'></body></html>");
    gtk_main();
    return 0;
}
