#include "json_text.hpp"

namespace lumacast {

namespace {

using ordered_json = nlohmann::ordered_json;

// Walks a text as JSON without building it, and stops at the first level too deep or at
// the first fault.
class DepthCheck final : public nlohmann::json_sax<ordered_json> {
  public:
    const JsonTextFault& fault() const { return m_fault; }

    bool null() override { return true; }
    bool boolean(bool) override { return true; }
    bool number_integer(number_integer_t) override { return true; }
    bool number_unsigned(number_unsigned_t) override { return true; }
    bool number_float(number_float_t, const string_t&) override { return true; }
    bool string(string_t&) override { return true; }
    bool binary(binary_t&) override { return true; }
    bool start_object(std::size_t) override { return enter(); }
    bool key(string_t&) override { return true; }
    bool end_object() override { return leave(); }
    bool start_array(std::size_t) override { return enter(); }
    bool end_array() override { return leave(); }
    bool parse_error(std::size_t, const std::string&, const ordered_json::exception& error) override {
        m_fault.reason = reason_of(error.what());
        return false;
    }

  private:
    bool enter() {
        m_fault.too_deep = ++m_depth > max_json_depth;
        return !m_fault.too_deep;
    }
    bool leave() {
        --m_depth;
        return true;
    }

    // The reader's text without its exception id in front and without the "last read" part,
    // which repeats what the text held there: it may be long, and it is the sender's own.
    static std::string reason_of(std::string_view what) {
        if (what.starts_with("[json.exception.")) {
            if (auto end = what.find("] "); end != std::string_view::npos)
                what.remove_prefix(end + 2);
        }
        if (auto read = what.find("; last read: "); read != std::string_view::npos)
            what = what.substr(0, read);
        return std::string(what);
    }

    std::size_t m_depth = 0;
    JsonTextFault m_fault;
};

} // namespace

JsonText read_json_text(std::string_view text) {
    DepthCheck check;
    if (!ordered_json::sax_parse(text, &check))
        return check.fault();
    // The text has just been read in full; only a fault of the reader's own could fail here.
    auto value = ordered_json::parse(text, nullptr, false);
    if (value.is_discarded())
        return JsonTextFault{.too_deep = false, .reason = "it could not be read"};
    return value;
}

} // namespace lumacast
