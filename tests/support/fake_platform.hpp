#pragma once

// A platform in memory for the host's commands: displays as a test sets them, and an output
// window that records every operation in order and can be made to refuse any one of them.
#include "framework/platform/platform.hpp"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace lumacast::testing {

/// A display, written the short way in tables.
inline Display display(std::optional<std::string> name, std::int32_t x, std::int32_t y, std::uint32_t width,
                       std::uint32_t height) {
    return Display{std::move(name), x, y, width, height};
}

class FakeWindow : public WindowOps {
  public:
    /// Every operation as one line of text, e.g. "move 1920,0" or "fullscreen on".
    std::vector<std::string> operations;
    /// The operation (by its index among all operations) that fails, counted from 0.
    std::optional<std::size_t> fail_at;
    std::string failure_text = "the window manager refused";

    Status set_fullscreen(bool on) override { return record(on ? "fullscreen on" : "fullscreen off"); }
    Status set_decorations(bool on) override { return record(on ? "decorations on" : "decorations off"); }
    Status set_always_on_top(bool on) override { return record(on ? "on top on" : "on top off"); }
    Status move_to(std::int32_t x, std::int32_t y) override {
        return record("move " + std::to_string(x) + "," + std::to_string(y));
    }
    Status resize_to(std::uint32_t width, std::uint32_t height) override {
        return record("resize " + std::to_string(width) + "x" + std::to_string(height));
    }
    Status show() override { return record("show"); }

  private:
    Status record(std::string operation) {
        operations.push_back(std::move(operation));
        if (fail_at && *fail_at == operations.size() - 1)
            return Error{failure_text};
        return success();
    }
};

class FakeDisplays : public DisplayQueries {
  public:
    std::vector<Display> list;
    std::optional<Display> primary;
    std::optional<std::string> list_error;
    std::optional<std::string> primary_error;
    /// The queries in the order they were made: "displays", "primary".
    std::vector<std::string> queries;

    Result<std::vector<Display>> displays() override {
        queries.push_back("displays");
        if (list_error)
            return Error{*list_error};
        return list;
    }
    Result<std::optional<Display>> primary_display() override {
        queries.push_back("primary");
        if (primary_error)
            return Error{*primary_error};
        return primary;
    }
};

class FakeApp : public AppHandle {
  public:
    FakeWindow output;
    FakeDisplays screens;
    bool output_open = true;
    std::vector<std::string> looked_up;

    WindowOps* find_window(std::string_view label) override {
        looked_up.emplace_back(label);
        return output_open && label == "output" ? &output : nullptr;
    }
    DisplayQueries& display_queries() override { return screens; }

    /// Sets the displays and makes the one at `primary_index` the primary display.
    void set_displays(std::vector<Display> list, std::optional<std::size_t> primary_index) {
        screens.list = std::move(list);
        screens.primary = primary_index ? std::optional<Display>(screens.list[*primary_index]) : std::nullopt;
    }
};

} // namespace lumacast::testing
