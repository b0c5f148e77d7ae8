#include "framework/gtk/page_scheme.hpp"

#include "framework/pages/page_address.hpp"

#include <libsoup/soup.h>

namespace lumacast::gtk {

namespace {

// The one way a page request ends: the file with its type, or an empty answer with a status.
void finish_request(WebKitURISchemeRequest* request, guint status, std::string body,
                    std::string_view content_type) {
    auto* data = new std::string(std::move(body));
    // The stream owns the bytes and frees them with itself.
    GBytes* bytes = g_bytes_new_with_free_func(
        data->data(), data->size(), [](gpointer text) { delete static_cast<std::string*>(text); }, data);
    GInputStream* stream = g_memory_input_stream_new_from_bytes(bytes);
    g_bytes_unref(bytes);

    WebKitURISchemeResponse* response =
        webkit_uri_scheme_response_new(stream, static_cast<gint64>(data->size()));
    webkit_uri_scheme_response_set_status(response, status, nullptr);
    std::string type(content_type);
    webkit_uri_scheme_response_set_content_type(response, type.c_str());
    SoupMessageHeaders* headers = soup_message_headers_new(SOUP_MESSAGE_HEADERS_RESPONSE);
    soup_message_headers_append(headers, "Content-Type", type.c_str());
    webkit_uri_scheme_response_set_http_headers(response, headers);
    webkit_uri_scheme_request_finish_with_response(request, response);
    g_object_unref(response);
    g_object_unref(stream);
}

void page_request_cb(WebKitURISchemeRequest* request, gpointer data) {
    const auto& content = *static_cast<const EmbeddedContent*>(data);
    g_autoptr(GUri) uri = g_uri_parse(webkit_uri_scheme_request_get_uri(request), G_URI_FLAGS_NONE, nullptr);
    if (!uri || g_strcmp0(g_uri_get_host(uri), "localhost") != 0) {
        finish_request(request, 404, {}, "text/plain");
        return;
    }
    // Keys are looked up exactly as the page wrote them; none holds an escape.
    std::string key = g_uri_get_path(uri);
    auto bytes = content.read(key);
    if (!bytes) {
        finish_request(request, 404, {}, "text/plain");
        return;
    }
    finish_request(request, 200, std::move(*bytes), content_type_for_key(key));
}

} // namespace

void register_page_scheme(WebKitWebContext* context, const EmbeddedContent& content) {
    webkit_web_context_register_uri_scheme(context, page_scheme, page_request_cb,
                                           const_cast<EmbeddedContent*>(&content), nullptr);
}

} // namespace lumacast::gtk
