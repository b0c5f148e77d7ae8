#include "command.hpp"

#include <mutex>

namespace lumacast {

// The slot is shared by every copy of a responder. Services answer from the main thread, but
// a copy may be dropped on a worker thread, so the slot takes a lock.
struct Responder::Slot {
    std::mutex mutex;
    Sink sink;
    std::string fallback_error;

    ~Slot() {
        if (sink)
            sink(Reply::failure(std::move(fallback_error)));
    }
};

Responder::Responder(Sink sink, std::string fallback_error) : m_slot(std::make_shared<Slot>()) {
    m_slot->sink = std::move(sink);
    m_slot->fallback_error = std::move(fallback_error);
}

void Responder::respond(Reply reply) const {
    if (!m_slot)
        return;
    Sink sink;
    {
        std::lock_guard lock(m_slot->mutex);
        sink = std::move(m_slot->sink);
        m_slot->sink = nullptr;
    }
    if (sink)
        sink(std::move(reply));
}

bool Responder::answered() const {
    if (!m_slot)
        return true;
    std::lock_guard lock(m_slot->mutex);
    return !m_slot->sink;
}

} // namespace lumacast
