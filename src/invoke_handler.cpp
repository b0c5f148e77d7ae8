/*
 * Answers the host's three own commands. `invoke_handler` matches the name exactly, refuses a call
 * with no application except for `path_exists`, and sends it to one answer function. Each answer
 * function reads its arguments through a reader whose fault texts name the command, does the work,
 * and answers the responder exactly once, either with the error message unchanged or with the JSON
 * or text of the result. A name that does not match returns false and leaves the responder
 * untouched.
 */
#include "src/invoke_handler.hpp"

#include "framework/calls/argument_reader.hpp"
#include "src/list_displays.hpp"
#include "src/path_exists.hpp"
#include "src/place_output_window.hpp"
#include "src/reply_records.hpp"

#include <optional>
#include <string>
#include <string_view>

namespace lumacast {

namespace {

constexpr std::string_view place_output_window_name = "place_output_window";
constexpr std::string_view list_displays_name = "list_displays";
constexpr std::string_view path_exists_name = "path_exists";

enum class Command { ListDisplays, PlaceOutputWindow, PathExists };

// The name must be one of the three byte for byte: no case folding, trimming or prefixes.
std::optional<Command> match_command(std::string_view name) {
    if (name == list_displays_name)
        return Command::ListDisplays;
    if (name == place_output_window_name)
        return Command::PlaceOutputWindow;
    if (name == path_exists_name)
        return Command::PathExists;
    return std::nullopt;
}

// How a value is described when it is not of the type a command expected.
std::string describe_mismatch(const nlohmann::ordered_json& value, std::string_view expected) {
    std::string found;
    // For example, 5 given where a string is expected reads "invalid type: integer `5`, expected a
    // string"; types not listed here, a string among them, read as "value".
    switch (value.type()) {
    case nlohmann::ordered_json::value_t::null:
        found = "null";
        break;
    case nlohmann::ordered_json::value_t::boolean:
        found = "boolean `" + value.dump() + "`";
        break;
    case nlohmann::ordered_json::value_t::number_integer:
    case nlohmann::ordered_json::value_t::number_unsigned:
        found = "integer `" + value.dump() + "`";
        break;
    case nlohmann::ordered_json::value_t::number_float:
        found = "floating point `" + value.dump() + "`";
        break;
    case nlohmann::ordered_json::value_t::array:
        found = "sequence";
        break;
    case nlohmann::ordered_json::value_t::object:
        found = "map";
        break;
    default:
        found = "value";
        break;
    }
    return "invalid type: " + found + ", expected " + std::string(expected);
}

// The error texts a page sees for the arguments of one command.
ArgumentReader argument_reader(std::string_view command, const Payload& args) {
    // The lambda keeps `command` as a view; the callers pass the namespace constants, which last
    // for the whole program.
    return ArgumentReader(args, [command](const ArgumentFault& fault) {
        const std::string key(fault.key);
        std::string reason;
        switch (fault.kind) {
        case ArgumentFault::Kind::Bytes:
            reason = "command " + std::string(command) + " expected a value for key " + key +
                     " but the IPC call used a bytes payload";
            break;
        case ArgumentFault::Kind::Missing:
            reason = "command " + std::string(command) + " missing required key " + key;
            break;
        // Only this reason leaves out the command name, but `invalid_args_text` below adds the
        // command and key to every kind of fault.
        case ArgumentFault::Kind::WrongType:
            reason = describe_mismatch(*fault.found, fault.expected);
            break;
        }
        return invalid_args_text(command, key, reason);
    });
}

void answer_list_displays(CommandCall& call) {
    Result<std::vector<DisplayInfo>> displays = list_displays(*call.app);
    if (!displays) {
        call.responder.fail(displays.error().message);
        return;
    }
    call.responder.ok(display_list_json(*displays));
}

void answer_place_output_window(CommandCall& call, PlacementRecord& record) {
    // If reading `displayName` fails, the call is answered with the reader's text and nothing is
    // placed.
    Result<std::optional<std::string>> display_name =
        argument_reader(place_output_window_name, call.args).optional_text("displayName", "a string");
    if (!display_name) {
        call.responder.fail(display_name.error().message);
        return;
    }
    // `record` is handed through to the placement; this function only forwards it.
    Result<PlaceInfo> placed = place_output_window(*call.app, std::move(*display_name), record);
    if (!placed) {
        call.responder.fail(placed.error().message);
        return;
    }
    call.responder.ok(place_result_json(*placed));
}

void answer_path_exists(CommandCall& call) {
    Result<std::string> path = argument_reader(path_exists_name, call.args).text("path", "a string");
    if (!path) {
        call.responder.fail(path.error().message);
        return;
    }
    // A path that does not exist is a successful answer with the text "false", not a failure.
    call.responder.ok(path_exists(*path) ? "true" : "false");
}

} // namespace

bool invoke_handler(CommandCall& call, PlacementRecord& record) {
    std::optional<Command> command = match_command(call.name);
    if (!command)
        return false;
    // The application always comes from the calling window; a key `app` in the page's
    // arguments is ignored like any other key.
    if (!call.app && *command != Command::PathExists) {
        // `path_exists` needs no application, so it still runs from such a window. The other two
        // commands fail here, and true is still returned because the call has been answered.
        call.responder.fail("the calling window belongs to no application");
        return true;
    }
    switch (*command) {
    case Command::ListDisplays:
        answer_list_displays(call);
        break;
    case Command::PlaceOutputWindow:
        answer_place_output_window(call, record);
        break;
    case Command::PathExists:
        answer_path_exists(call);
        break;
    }
    return true;
}

} // namespace lumacast
