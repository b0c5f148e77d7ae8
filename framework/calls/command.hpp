#pragma once

#include "framework/values/result.hpp"

#include <nlohmann/json.hpp>

#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace lumacast {

class AppHandle;

/// Who made a page call: the window and web view labels and whether the page is one of ours
/// (served by the host's own scheme).
struct CallSource {
    std::string window_label;
    std::string webview_label;
    std::string url;
    bool local = false;
};

/// The answer to one page call: compact JSON text on success, an error text on failure.
struct Reply {
    bool ok = true;
    std::string text;
    static Reply json(std::string json_text) { return {true, std::move(json_text)}; }
    static Reply failure(std::string message) { return {false, std::move(message)}; }
};

/// A one-shot answer channel to the calling page. Copies share one slot: the first answer
/// wins and later ones are dropped. A call that nobody answered is answered with
/// `fallback` when the last copy goes.
class Responder {
  public:
    using Sink = std::function<void(Reply)>;
    Responder() = default;
    explicit Responder(Sink sink, std::string fallback_error = "the call was dropped without an answer");

    void respond(Reply reply) const;
    void ok(std::string json_text) const { respond(Reply::json(std::move(json_text))); }
    void fail(std::string message) const { respond(Reply::failure(std::move(message))); }
    bool answered() const;

  private:
    struct Slot;
    std::shared_ptr<Slot> m_slot;
};

/// Raw bytes, when a page sent a binary payload in place of a JSON object.
using BytesPayload = std::vector<std::uint8_t>;
/// A call's arguments. Objects keep their members in the order the page wrote them, so
/// what is handed on (an event's payload, a stored value) reads as it was sent.
using Payload = std::variant<nlohmann::ordered_json, BytesPayload>;

/// One page call as the router hands it on.
struct CommandCall {
    std::string name;
    Payload args = nlohmann::ordered_json::object();
    CallSource source;
    Responder responder;
    AppHandle* app = nullptr; // the application the calling window belongs to
};

/// How deeply a page call may nest its arrays and objects. The store writes what a call sets
/// with two-space indentation, each level's two lines indented two spaces more than the last,
/// so its text grows with the square of the depth: about 0.5 MB at 512 levels, where 32,766
/// levels, 65 KB of call, came to 2 GB.
inline constexpr std::size_t max_call_depth = 512;

/// Reads a page call sent as JSON text, {"cmd": name, "args": value}; absent arguments are an
/// empty object. Text keeps an object's members in the order the page wrote them.
/// Refuses a text that is not JSON (a NUL in it included), and one nested deeper than
/// `max_call_depth`, before anything recursive meets it.
Result<CommandCall> read_call_text(std::string_view text);

/// Reads the arguments of `command` sent as JSON text of their own, under the same bounds.
Result<Payload> read_args_text(std::string_view command, std::string_view text);

/// Reads a string that a page sent, written out by the engine as JSON text: the whole
/// string, where the engine's own UTF-8 of it ends at an unpaired surrogate and a C string
/// at a NUL. A string that holds an unpaired surrogate is no text and is refused with
/// "{what} is not valid text: it holds an unpaired UTF-16 surrogate".
Result<std::string> read_page_string(std::string_view json_text, std::string_view what);

/// The host's handler of its own commands: true when it took (and answered) the call.
using CommandHandler = std::function<bool(CommandCall&)>;

} // namespace lumacast
