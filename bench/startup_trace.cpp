// Start-up stages for bench/startup.py: a library the benchmark preloads into the program
// (and, through the environment, into its WebKit processes) that notes the time of the calls
// marking each stage, then hands every call on unchanged. The program itself is not rebuilt
// or told anything, so the times are those of the shipped executable.
//
// Each line it appends to $LUMACAST_STARTUP_TRACE is "<CLOCK_MONOTONIC ns> <pid> <stage>
// [detail]"; bench/startup.py reads them against its own clock (Python's time.monotonic()
// is the same clock).

#include <dlfcn.h>
#include <fcntl.h>
#include <sys/syscall.h>
#include <time.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

int trace_fd() {
    static int fd = [] {
        const char* path = std::getenv("LUMACAST_STARTUP_TRACE");
        return path ? open(path, O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0644) : -1;
    }();
    return fd;
}

bool on_main_thread() {
    return syscall(SYS_gettid) == getpid();
}

void note(const char* stage, const char* detail = nullptr) {
    int fd = trace_fd();
    if (fd < 0)
        return;
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    char line[512];
    int length = std::snprintf(line, sizeof line, "%lld %d %s %s\n",
                               static_cast<long long>(now.tv_sec) * 1000000000LL + now.tv_nsec, getpid(),
                               stage, detail ? detail : "");
    if (length > 0)
        (void)!write(fd, line,
                     static_cast<size_t>(length < static_cast<int>(sizeof line) ? length : sizeof line - 1));
}

template <typename F> F next(const char* name) {
    return reinterpret_cast<F>(dlsym(RTLD_NEXT, name));
}

// The command name read last on the main thread, tied to the reply taken right after it.
thread_local char last_command[128];

// A placement takes the window out of fullscreen first and shows it last; in between the
// main thread waits for the window manager.
bool placing = false;

__attribute__((constructor)) void started() {
    char exe[256] = {};
    ssize_t length = readlink("/proc/self/exe", exe, sizeof exe - 1);
    if (length > 0)
        exe[length] = '\0';
    const char* base = std::strrchr(exe, '/');
    note("process-start", base ? base + 1 : exe);
}

} // namespace

extern "C" {

int gtk_init_check(int* argc, char*** argv) {
    static auto real = next<int (*)(int*, char***)>("gtk_init_check");
    note("gtk-init");
    int answer = real(argc, argv);
    note("gtk-ready");
    return answer;
}

void gtk_init(int* argc, char*** argv) {
    static auto real = next<void (*)(int*, char***)>("gtk_init");
    note("gtk-init");
    real(argc, argv);
    note("gtk-ready");
}

void* webkit_web_context_new_with_website_data_manager(void* manager) {
    static auto real = next<void* (*)(void*)>("webkit_web_context_new_with_website_data_manager");
    note("web-context-begin");
    void* answer = real(manager);
    note("web-context");
    return answer;
}

void* webkit_web_context_get_default() {
    static auto real = next<void* (*)()>("webkit_web_context_get_default");
    static std::atomic<bool> once{false};
    bool first = !once.exchange(true);
    if (first)
        note("web-context-begin");
    void* answer = real();
    if (first)
        note("web-context");
    return answer;
}

void g_main_loop_run(void* loop) {
    static auto real = next<void (*)(void*)>("g_main_loop_run");
    if (on_main_thread())
        note("loop-run");
    real(loop);
}

void gtk_main() {
    static auto real = next<void (*)()>("gtk_main");
    note("loop-run");
    real();
}

void* gtk_window_new(int type) {
    static auto real = next<void* (*)(int)>("gtk_window_new");
    note("window-new");
    return real(type);
}

void webkit_web_view_load_uri(void* view, const char* uri) {
    static auto real = next<void (*)(void*, const char*)>("webkit_web_view_load_uri");
    note("view-load", uri);
    real(view, uri);
}

void webkit_web_view_load_html(void* view, const char* html, const char* base) {
    static auto real = next<void (*)(void*, const char*, const char*)>("webkit_web_view_load_html");
    note("view-load", "html");
    real(view, html, base);
}

const char* webkit_uri_scheme_request_get_uri(void* request) {
    static auto real = next<const char* (*)(void*)>("webkit_uri_scheme_request_get_uri");
    const char* uri = real(request);
    note("page-request", uri);
    return uri;
}

void webkit_uri_scheme_request_finish_with_response(void* request, void* response) {
    static auto real = next<void (*)(void*, void*)>("webkit_uri_scheme_request_finish_with_response");
    real(request, response);
    note("page-served");
}

char* jsc_value_to_string(void* value) {
    static auto real = next<char* (*)(void*)>("jsc_value_to_string");
    char* text = real(value);
    if (text && on_main_thread())
        std::snprintf(last_command, sizeof last_command, "%s", text);
    return text;
}

void* webkit_script_message_reply_ref(void* reply) {
    static auto real = next<void* (*)(void*)>("webkit_script_message_reply_ref");
    if (last_command[0]) {
        char detail[192];
        std::snprintf(detail, sizeof detail, "%p %s", reply, last_command);
        note("call", detail);
        last_command[0] = '\0';
    }
    return real(reply);
}

void webkit_script_message_reply_return_value(void* reply, void* value) {
    static auto real = next<void (*)(void*, void*)>("webkit_script_message_reply_return_value");
    char detail[32];
    std::snprintf(detail, sizeof detail, "%p", reply);
    real(reply, value);
    note("answer", detail);
}

void webkit_script_message_reply_return_error_message(void* reply, const char* message) {
    static auto real = next<void (*)(void*, const char*)>("webkit_script_message_reply_return_error_message");
    char detail[32];
    std::snprintf(detail, sizeof detail, "%p", reply);
    real(reply, message);
    note("answer", detail);
}

void gtk_window_unfullscreen(void* window) {
    static auto real = next<void (*)(void*)>("gtk_window_unfullscreen");
    note("placement-start");
    placing = true;
    real(window);
}

void gtk_widget_show(void* widget) {
    static auto real = next<void (*)(void*)>("gtk_widget_show");
    real(widget);
    if (placing && on_main_thread()) {
        placing = false;
        note("placement-end");
    }
}

} // extern "C"
