#include "framework/pages/page_recovery.hpp"

namespace lumacast {

namespace {

// An end the program asked for is never told, so only the other two come here.
std::string_view reason_text(ProcessEnd why) {
    return why == ProcessEnd::ExceededMemoryLimit ? "exceeded its memory limit" : "crashed";
}

} // namespace

PageRecovery::Decision PageRecovery::process_ended(std::string_view window_label, ProcessEnd why) {
    // A process the program ended itself, as when it closes a window, is no failure of the page.
    if (why == ProcessEnd::Requested)
        return {};

    const auto now = m_clock();
    auto found = m_ends.find(window_label);
    if (found == m_ends.end())
        found = m_ends.emplace(std::string(window_label), std::deque<std::chrono::steady_clock::time_point>{})
                    .first;
    auto& ends = found->second;
    while (!ends.empty() && now - ends.front() >= period)
        ends.pop_front();
    ends.push_back(now);

    const std::string which = "lumacast: the web process of the " + std::string(window_label) + " window " +
                              std::string(reason_text(why));
    if (static_cast<int>(ends.size()) >= limit)
        return {Action::GiveUp, which + "; it has ended " + std::to_string(ends.size()) +
                                    " times within a minute, so its page is not loaded again"};
    return {Action::Reload, which + "; its page is loaded again"};
}

} // namespace lumacast
