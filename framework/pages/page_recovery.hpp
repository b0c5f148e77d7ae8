#pragma once

#include <chrono>
#include <deque>
#include <functional>
#include <map>
#include <string>
#include <string_view>

namespace lumacast {

/// Why a window's web process ended, as the engine reports it.
enum class ProcessEnd {
    Crashed,
    ExceededMemoryLimit,
    /// The program itself asked for it: nothing is wrong with the page.
    Requested,
};

/// Decides what happens to a window whose web process has ended: a page whose process ended
/// by itself is loaded again, unless its process has ended `limit` times within `period`,
/// which would only load it into the same end again and again; then the page is given up.
class PageRecovery {
  public:
    using Clock = std::function<std::chrono::steady_clock::time_point()>;

    static constexpr int limit = 3;
    static constexpr std::chrono::seconds period{60};

    enum class Action {
        /// Nothing: the program ended the process itself.
        None,
        /// The window loads its page again, in a new process.
        Reload,
        /// The window gives its page up and shows its own background, not the page's last frame.
        GiveUp,
    };

    struct Decision {
        Action action = Action::None;
        /// The line for standard error; empty when there is nothing to say.
        std::string message;
    };

    explicit PageRecovery(Clock clock = std::chrono::steady_clock::now) : m_clock(std::move(clock)) {}

    Decision process_ended(std::string_view window_label, ProcessEnd why);

  private:
    Clock m_clock;
    // window label -> when its process ended lately, oldest first.
    std::map<std::string, std::deque<std::chrono::steady_clock::time_point>, std::less<>> m_ends;
};

} // namespace lumacast
