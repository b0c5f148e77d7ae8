#pragma once

#include <string>
#include <utility>
#include <variant>

namespace lumacast {

/// An error as it crosses a boundary: a page sees `message` as the rejection reason.
struct Error {
    std::string message;
};

/// The outcome of a fallible call: a value or an `Error`.
template <typename T> class Result {
  public:
    Result(T value) : m_value(std::move(value)) {}
    Result(Error error) : m_value(std::move(error)) {}

    bool ok() const { return std::holds_alternative<T>(m_value); }
    explicit operator bool() const { return ok(); }

    T& value() { return std::get<T>(m_value); }
    const T& value() const { return std::get<T>(m_value); }
    T& operator*() { return value(); }
    const T& operator*() const { return value(); }
    T* operator->() { return &value(); }
    const T* operator->() const { return &value(); }

    const Error& error() const { return std::get<Error>(m_value); }

  private:
    std::variant<T, Error> m_value;
};

/// A fallible call with no value.
struct Unit {};
using Status = Result<Unit>;
inline Status success() {
    return Unit{};
}

} // namespace lumacast
