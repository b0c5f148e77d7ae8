#pragma once

#include <glib-object.h>

#include <utility>

namespace lumacast::gtk {

/// Owns one reference to a GObject and drops it when it goes.
template <typename T> class GObjectPtr {
  public:
    GObjectPtr() = default;
    /// Takes over a reference the caller owns (a new object, a "transfer full" result).
    static GObjectPtr adopt(T* object) { return GObjectPtr(object); }

    GObjectPtr(const GObjectPtr& other) : m_object(other.m_object) {
        if (m_object)
            g_object_ref(m_object);
    }
    GObjectPtr(GObjectPtr&& other) noexcept : m_object(std::exchange(other.m_object, nullptr)) {}
    GObjectPtr& operator=(GObjectPtr other) noexcept {
        std::swap(m_object, other.m_object);
        return *this;
    }
    ~GObjectPtr() {
        if (m_object)
            g_object_unref(m_object);
    }

    T* get() const { return m_object; }
    T* operator->() const { return m_object; }
    explicit operator bool() const { return m_object != nullptr; }

  private:
    explicit GObjectPtr(T* object) : m_object(object) {}
    T* m_object = nullptr;
};

} // namespace lumacast::gtk
