#include "framework/localfile/local_file_server.hpp"

#include "framework/localfile/local_file_request.hpp"

#include <libsoup/soup.h>

#include <cerrno>
#include <cstdio>
#include <future>
#include <sys/random.h>
#include <thread>
#include <unistd.h>

namespace lumacast {
namespace {

// 128 bits from the system's random source, as 32 hex digits.
Result<std::string> make_token() {
    unsigned char bytes[16];
    std::size_t filled = 0;
    while (filled < sizeof bytes) {
        auto got = ::getrandom(bytes + filled, sizeof bytes - filled, 0);
        if (got < 0) {
            if (errno == EINTR)
                continue;
            return Error{"the system's random source failed"};
        }
        filled += static_cast<std::size_t>(got);
    }
    std::string token;
    for (unsigned char byte : bytes) {
        char digits[3];
        std::snprintf(digits, sizeof digits, "%02x", byte);
        token += digits;
    }
    return token;
}

// One answer being streamed: the file and the part of it that is still to be sent.
struct BodyStream {
    SoupServerMessage* message; // not owned: the stream lives as long as the message
    UniqueFd fd;
    std::uint64_t offset;
    std::uint64_t remaining;
};

// Runs `callback` once on the main context of the server's thread, the caller's.
void run_on_this_thread(GSourceFunc callback, gpointer data, GDestroyNotify destroy) {
    g_autoptr(GSource) source = g_idle_source_new();
    g_source_set_callback(source, callback, data, destroy);
    g_source_attach(source, g_main_context_get_thread_default());
}

void abort_connection(SoupServerMessage* message) {
    // The length is already promised in the headers; closing the connection is the only
    // way left to tell the client that the body is incomplete.
    if (GIOStream* connection = soup_server_message_steal_connection(message)) {
        g_io_stream_close(connection, nullptr, nullptr);
        g_object_unref(connection);
    }
}

gboolean abort_connection_cb(gpointer data) {
    abort_connection(SOUP_SERVER_MESSAGE(data));
    return G_SOURCE_REMOVE;
}

// Appends the next chunk of the file to the body, or completes the body at its end. A
// read that fails or comes up short (the file shrank) ends the connection.
void append_next_chunk(BodyStream& stream) {
    SoupMessageBody* body = soup_server_message_get_response_body(stream.message);
    if (stream.remaining == 0) {
        soup_message_body_complete(body);
        return;
    }
    auto want = std::min<std::uint64_t>(stream.remaining, LocalFileServer::chunk_size);
    auto* buffer = static_cast<char*>(g_malloc(want));
    std::uint64_t got = 0;
    while (got < want) {
        auto n = ::pread(stream.fd.get(), buffer + got, want - got, static_cast<off_t>(stream.offset + got));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break;
        got += static_cast<std::uint64_t>(n);
    }
    if (got < want) {
        g_free(buffer);
        stream.fd = UniqueFd();
        stream.remaining = 0;
        // Leave libsoup's write loop before taking the connection away from it.
        run_on_this_thread(abort_connection_cb, g_object_ref(stream.message), g_object_unref);
        return;
    }
    stream.offset += got;
    stream.remaining -= got;
    g_autoptr(GBytes) chunk = g_bytes_new_take(buffer, got);
    soup_message_body_append_bytes(body, chunk);
}

void wrote_chunk_cb(SoupServerMessage*, gpointer data) {
    auto& stream = *static_cast<BodyStream*>(data);
    if (stream.fd)
        append_next_chunk(stream);
}

// A client that goes away, or an answer sent whole, ends the reading at once.
void finished_cb(SoupServerMessage*, gpointer data) {
    auto& stream = *static_cast<BodyStream*>(data);
    stream.fd = UniqueFd();
    stream.remaining = 0;
}

void free_stream_cb(gpointer data, GClosure*) {
    delete static_cast<BodyStream*>(data);
}

// The key under which a message holds the timer that closes its connection if its request
// is not read in time; dropping the key stops the timer.
constexpr const char* request_deadline_key = "lumacast-request-deadline";

gboolean request_deadline_cb(gpointer data) {
    // Shutting the socket down, rather than closing it, leaves the descriptor to libsoup: its
    // pending read ends as if the client had gone, and it closes the connection itself.
    auto* message = SOUP_SERVER_MESSAGE(data);
    if (GSocket* socket = soup_server_message_get_socket(message))
        g_socket_shutdown(socket, TRUE, TRUE, nullptr);
    // The running dispatch holds the timer until this returns.
    if (auto* timer = static_cast<GSource*>(g_object_steal_data(G_OBJECT(message), request_deadline_key)))
        g_source_unref(timer);
    return G_SOURCE_REMOVE;
}

void destroy_deadline(gpointer source) {
    g_source_destroy(static_cast<GSource*>(source));
    g_source_unref(static_cast<GSource*>(source));
}

void request_read_cb(SoupServer*, SoupServerMessage* message, gpointer) {
    g_object_set_data(G_OBJECT(message), request_deadline_key, nullptr);
    // libsoup 3.2 misses a client that closes a kept-alive connection between two requests
    // (fixed in 3.3.0): the connection would stay open for good. Ending each connection after
    // its answer leaves no idle connection to miss. A media player's seek during playback
    // needs a new connection anyway, since the answer it leaves is still being sent.
    soup_message_headers_replace(soup_server_message_get_response_headers(message), "Connection", "close");
}

} // namespace

struct LocalFileServer::Impl {
    std::vector<std::string> scope;
    std::string token;
    std::uint16_t port = 0;
    std::chrono::milliseconds request_time_limit{};
    GMainContext* context = nullptr;
    GMainLoop* loop = nullptr;
    std::optional<LocalFileRules> rules;
    std::thread thread;

    ~Impl() {
        if (thread.joinable()) {
            // Quitting from here could come before the loop runs and be lost; a source on the
            // server's context runs only inside the loop.
            g_autoptr(GSource) source = g_idle_source_new();
            g_source_set_callback(source, quit_cb, loop, nullptr);
            g_source_attach(source, context);
            thread.join();
        }
        if (loop)
            g_main_loop_unref(loop);
        if (context)
            g_main_context_unref(context);
    }

    void serve(std::promise<Status>& started) {
        g_main_context_push_thread_default(context);
        {
            // Raw paths: the file's path is percent-decoded exactly once, by the scheme's rules, so
            // a name that holds "%" keeps it.
            g_autoptr(SoupServer) server = SOUP_SERVER(soup_server_new("raw-paths", TRUE, nullptr));
            g_autoptr(GInetAddress) loopback = g_inet_address_new_loopback(G_SOCKET_FAMILY_IPV4);
            g_autoptr(GSocketAddress) address = g_inet_socket_address_new(loopback, 0);
            g_autoptr(GError) error = nullptr;
            if (!soup_server_listen(server, address, SoupServerListenOptions(0), &error)) {
                started.set_value(
                    Error{std::string("the local-file server cannot listen: ") + error->message});
            } else {
                GSList* uris = soup_server_get_uris(server);
                port = static_cast<std::uint16_t>(g_uri_get_port(static_cast<GUri*>(uris->data)));
                g_slist_free_full(uris, reinterpret_cast<GDestroyNotify>(g_uri_unref));
                rules.emplace(token, "127.0.0.1:" + std::to_string(port), scope);
                soup_server_add_handler(server, nullptr, handle_cb, this, nullptr);
                g_signal_connect(server, "request-started", G_CALLBACK(request_started_cb), this);
                g_signal_connect(server, "request-read", G_CALLBACK(request_read_cb), nullptr);
                started.set_value(success());
                g_main_loop_run(loop);
            }
            soup_server_disconnect(server);
        }
        // Let the sources of closed connections run so that nothing is left for later.
        while (g_main_context_iteration(context, FALSE)) {
        }
        g_main_context_pop_thread_default(context);
    }

    static gboolean quit_cb(gpointer loop) {
        g_main_loop_quit(static_cast<GMainLoop*>(loop));
        return G_SOURCE_REMOVE;
    }

    // A connection's first request starts to be read as soon as it is accepted, before any
    // byte arrives, so the time limit also covers a client that connects and says nothing.
    static void request_started_cb(SoupServer*, SoupServerMessage* message, gpointer data) {
        auto& self = *static_cast<Impl*>(data);
        GSource* timer = g_timeout_source_new(static_cast<guint>(self.request_time_limit.count()));
        g_source_set_callback(timer, request_deadline_cb, message, nullptr);
        g_source_attach(timer, self.context);
        g_object_set_data_full(G_OBJECT(message), request_deadline_key, timer, destroy_deadline);
    }

    static void handle_cb(SoupServer*, SoupServerMessage* message, const char*, GHashTable*, gpointer data) {
        try {
            static_cast<Impl*>(data)->handle(message);
        } catch (const std::exception&) {
            // Only running out of memory can throw here; the client gets an empty error.
            soup_server_message_set_status(message, SOUP_STATUS_INTERNAL_SERVER_ERROR, nullptr);
            soup_message_headers_set_content_length(soup_server_message_get_response_headers(message), 0);
            soup_message_body_complete(soup_server_message_get_response_body(message));
        }
    }

    void handle(SoupServerMessage* message) {
        SoupMessageHeaders* request_headers = soup_server_message_get_request_headers(message);
        auto optional_header = [&](const char* name) -> std::optional<std::string_view> {
            const char* value = soup_message_headers_get_one(request_headers, name);
            return value ? std::optional<std::string_view>(value) : std::nullopt;
        };
        const char* path = g_uri_get_path(soup_server_message_get_uri(message));
        LocalFileRequest request{soup_server_message_get_method(message), optional_header("Host"),
                                 path ? path : "", optional_header("Range")};
        LocalFileAnswer answer = rules->answer(request);

        SoupMessageHeaders* headers = soup_server_message_get_response_headers(message);
        soup_server_message_set_status(message, static_cast<guint>(answer.status), nullptr);
        for (const auto& [name, value] : answer.headers)
            soup_message_headers_replace(headers, name.c_str(), value.c_str());
        soup_message_headers_set_content_length(headers, static_cast<goffset>(answer.length));
        SoupMessageBody* body = soup_server_message_get_response_body(message);
        if (!answer.send_body) {
            soup_message_body_complete(body);
            return;
        }
        // Each chunk is dropped once it is written and the next one is read only then, so an
        // answer of any length holds one chunk in memory.
        soup_message_body_set_accumulate(body, FALSE);
        auto* stream = new BodyStream{message, std::move(answer.file->fd), answer.offset, answer.length};
        g_signal_connect_data(message, "wrote-chunk", G_CALLBACK(wrote_chunk_cb), stream, free_stream_cb,
                              GConnectFlags(0));
        g_signal_connect(message, "finished", G_CALLBACK(finished_cb), stream);
        append_next_chunk(*stream);
    }
};

LocalFileServer::LocalFileServer(std::unique_ptr<Impl> impl) : m_impl(std::move(impl)) {}

LocalFileServer::~LocalFileServer() = default;

Result<std::unique_ptr<LocalFileServer>>
LocalFileServer::start(std::vector<std::string> scope_patterns,
                       std::chrono::milliseconds request_time_limit) {
    auto token = make_token();
    if (!token)
        return token.error();
    auto impl = std::make_unique<Impl>();
    impl->scope = std::move(scope_patterns);
    impl->token = std::move(*token);
    impl->request_time_limit = request_time_limit;
    impl->context = g_main_context_new();
    impl->loop = g_main_loop_new(impl->context, FALSE);
    std::promise<Status> started;
    auto outcome = started.get_future();
    impl->thread = std::thread([&impl = *impl, &started] { impl.serve(started); });
    auto status = outcome.get();
    if (!status) {
        impl->thread.join();
        return status.error();
    }
    return std::unique_ptr<LocalFileServer>(new LocalFileServer(std::move(impl)));
}

std::string LocalFileServer::url_prefix() const {
    return "http://127.0.0.1:" + std::to_string(m_impl->port) + "/" + m_impl->token + "/";
}

} // namespace lumacast
