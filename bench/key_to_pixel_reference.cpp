// The floors for the key-to-pixel benchmark: a bare GTK 3 + WebKitGTK program with two windows
// on one web context. A key press in the first page is posted to the host, which evaluates a
// script in the second page, fullscreen on the second monitor. Without pictures that script
// swaps the page's background between two colours; given pictures, the second page is one
// fullscreen image (object-fit cover) and the script swaps its source to the next picture, the
// least a program can do to put a new picture on the output. bench/key_to_pixel.py runs it
// beside the program in the same run.
//
//   lumacast-key-to-pixel-reference OUTPUT_X OUTPUT_Y [PICTURE...]

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <cstdlib>
#include <string>
#include <vector>

namespace {

WebKitWebView* output_view = nullptr;
std::vector<std::string> picture_urls;
std::size_t shown = 0;

void key_cb(WebKitUserContentManager*, WebKitJavascriptResult*, gpointer) {
    std::string script;
    if (picture_urls.empty()) {
        script = "document.body.style.background = document.body.style.background === 'red' ? 'blue' : 'red'";
    } else {
        shown = (shown + 1) % picture_urls.size();
        script = "document.getElementById('picture').src = '" + picture_urls[shown] + "'";
    }
    webkit_web_view_evaluate_javascript(output_view, script.c_str(), -1, nullptr, nullptr, nullptr, nullptr,
                                        nullptr);
}

GtkWidget* open_window(WebKitWebView* view, const char* title, const std::string& html) {
    GtkWidget* window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
    gtk_window_set_title(GTK_WINDOW(window), title);
    gtk_window_set_default_size(GTK_WINDOW(window), 960, 540);
    gtk_container_add(GTK_CONTAINER(window), GTK_WIDGET(view));
    g_signal_connect(window, "destroy", G_CALLBACK(gtk_main_quit), nullptr);
    // A file base lets the page show local pictures by their file URLs.
    webkit_web_view_load_html(view, html.c_str(), "file:///");
    return window;
}

// The second page: black, or the first picture filling the screen.
std::string output_page() {
    if (picture_urls.empty())
        return "<html><body style='margin:0;background:#000'></body></html>";
    return "<html><body style='margin:0;background:#000;overflow:hidden'>"
           "<img id='picture' src='" +
           picture_urls[0] +
           "' style='position:fixed;inset:0;width:100vw;height:100vh;object-fit:cover'></body></html>";
}

} // namespace

int main(int argc, char** argv) {
    gtk_init(&argc, &argv);
    const int x = argc > 2 ? std::atoi(argv[1]) : 1920;
    const int y = argc > 2 ? std::atoi(argv[2]) : 0;
    for (int i = 3; i < argc; ++i) {
        g_autofree char* url = g_filename_to_uri(argv[i], nullptr, nullptr);
        if (url)
            picture_urls.emplace_back(url);
    }
    WebKitWebContext* context = webkit_web_context_get_default();

    WebKitUserContentManager* content = webkit_user_content_manager_new();
    webkit_user_content_manager_register_script_message_handler(content, "key");
    g_signal_connect(content, "script-message-received::key", G_CALLBACK(key_cb), nullptr);
    auto* console = WEBKIT_WEB_VIEW(
        g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", context, "user-content-manager", content, nullptr));
    GtkWidget* console_window = open_window(
        console, "Reference Console",
        "<html><body style='background:#111'><script>"
        "document.addEventListener('keydown', (e) => window.webkit.messageHandlers.key.postMessage(e.key));"
        "</script></body></html>");

    output_view = WEBKIT_WEB_VIEW(webkit_web_view_new_with_context(context));
    GtkWidget* output_window = open_window(output_view, "Reference Output", output_page());
    gtk_window_set_decorated(GTK_WINDOW(output_window), FALSE);
    gtk_window_set_keep_above(GTK_WINDOW(output_window), TRUE);
    gtk_window_move(GTK_WINDOW(output_window), x, y);
    gtk_widget_show_all(output_window);
    gtk_window_fullscreen(GTK_WINDOW(output_window));
    gtk_widget_show_all(console_window);
    gtk_main();
    return 0;
}
