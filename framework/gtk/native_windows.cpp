#include "native_windows.hpp"

#include <map>
#include <string>

namespace lumacast::gtk {

namespace {

// One process runs one application, so its windows can be found without a handle to it.
std::map<std::string, GtkWindow*, std::less<>>& windows() {
    static std::map<std::string, GtkWindow*, std::less<>> registry;
    return registry;
}

} // namespace

GtkWindow* native_window(std::string_view label) {
    auto it = windows().find(label);
    return it == windows().end() ? nullptr : it->second;
}

void register_native_window(std::string_view label, GtkWindow* window) {
    windows()[std::string(label)] = window;
}

void forget_native_window(std::string_view label) {
    if (auto it = windows().find(label); it != windows().end())
        windows().erase(it);
}

} // namespace lumacast::gtk
