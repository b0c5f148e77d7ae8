#include "invoke_handler.hpp"

#include "src/list_displays.hpp"
#include "src/path_exists.hpp"
#include "src/place_output_window.hpp"
#include "src/reply_records.hpp"

#include <optional>
#include <string>
#include <string_view>
#include <variant>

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

// How a value that is not a string is described when a string was expected.
std::string describe_mismatch(const nlohmann::ordered_json& value) {
    std::string found;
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
    return "invalid type: " + found + ", expected a string";
}

// Reads the text arguments of one command, with the error texts a page sees.
class ArgumentReader {
  public:
    ArgumentReader(std::string_view command, const Payload& args) : m_command(command), m_args(args) {}

    /// Absent or null gives no text; any other value than a string fails.
    Result<std::optional<std::string>> optional_text(std::string_view key) const {
        Result<const nlohmann::ordered_json*> member = lookup(key);
        if (!member)
            return member.error();
        if (!*member || (*member)->is_null())
            return std::optional<std::string>{};
        if (!(*member)->is_string())
            return failure(key, describe_mismatch(**member));
        return std::optional<std::string>{(*member)->get<std::string>()};
    }

    /// Absent fails; null is a value here, and not a string.
    Result<std::string> required_text(std::string_view key) const {
        Result<const nlohmann::ordered_json*> member = lookup(key);
        if (!member)
            return member.error();
        if (!*member)
            return failure(key,
                           "command " + std::string(m_command) + " missing required key " + std::string(key));
        if (!(*member)->is_string())
            return failure(key, describe_mismatch(**member));
        return (*member)->get<std::string>();
    }

  private:
    // The member under `key`, or nullptr when there is none; arguments that are JSON but not
    // an object hold no keys at all.
    Result<const nlohmann::ordered_json*> lookup(std::string_view key) const {
        if (std::holds_alternative<BytesPayload>(m_args))
            return failure(key, "command " + std::string(m_command) + " expected a value for key " +
                                    std::string(key) + " but the IPC call used a bytes payload");
        const auto& object = std::get<nlohmann::ordered_json>(m_args);
        if (!object.is_object())
            return static_cast<const nlohmann::ordered_json*>(nullptr);
        auto member = object.find(key);
        return member == object.end() ? nullptr : &*member;
    }

    Error failure(std::string_view key, const std::string& reason) const {
        return Error{"invalid args `" + std::string(key) + "` for command `" + std::string(m_command) +
                     "`: " + reason};
    }

    std::string_view m_command;
    const Payload& m_args;
};

void answer_list_displays(CommandCall& call) {
    Result<std::vector<DisplayInfo>> displays = list_displays(*call.app);
    if (!displays) {
        call.responder.fail(displays.error().message);
        return;
    }
    call.responder.ok(display_list_json(*displays));
}

void answer_place_output_window(CommandCall& call) {
    ArgumentReader reader(place_output_window_name, call.args);
    Result<std::optional<std::string>> display_name = reader.optional_text("displayName");
    if (!display_name) {
        call.responder.fail(display_name.error().message);
        return;
    }
    Result<PlaceInfo> placed = place_output_window(*call.app, std::move(*display_name));
    if (!placed) {
        call.responder.fail(placed.error().message);
        return;
    }
    call.responder.ok(place_result_json(*placed));
}

void answer_path_exists(CommandCall& call) {
    ArgumentReader reader(path_exists_name, call.args);
    Result<std::string> path = reader.required_text("path");
    if (!path) {
        call.responder.fail(path.error().message);
        return;
    }
    call.responder.ok(path_exists(*path) ? "true" : "false");
}

} // namespace

bool invoke_handler(CommandCall& call) {
    std::optional<Command> command = match_command(call.name);
    if (!command)
        return false;
    // The application always comes from the calling window; a key `app` in the page's
    // arguments is ignored like any other key.
    if (!call.app && *command != Command::PathExists) {
        call.responder.fail("the calling window belongs to no application");
        return true;
    }
    switch (*command) {
    case Command::ListDisplays:
        answer_list_displays(call);
        break;
    case Command::PlaceOutputWindow:
        answer_place_output_window(call);
        break;
    case Command::PathExists:
        answer_path_exists(call);
        break;
    }
    return true;
}

} // namespace lumacast
