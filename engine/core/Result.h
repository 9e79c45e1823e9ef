#pragma once
#include <string>
#include <type_traits>
#include <utility>
#include <variant>

namespace engine {

// What a failed operation says went wrong: a message for the log or the host's error callback.
struct Failure {
  std::string message;
};

// `return Fail("what happened");` from a function returning any Result.
inline Failure Fail(std::string message) { return Failure{std::move(message)}; }

// The outcome of an operation that can fail with a message: a value, or the failure's message (a
// small std::expected, which the C++20 toolchains we build with lack).
//   Result<Manifest> r = Read(text);
//   if (!r) return Fail("manifest: " + r.error());
//   Use(*r);
template <class T>
class [[nodiscard]] Result {
 public:
  Result(T value) : state_(std::in_place_index<0>, std::move(value)) {}
  Result(Failure failure) : state_(std::in_place_index<1>, std::move(failure)) {}
  // From a result whose value converts to T (a derived class's pointer, for one).
  template <class U>
  requires(!std::is_same_v<U, T> && std::is_convertible_v<U, T>) Result(Result<U> other)
      : state_(other ? State(std::in_place_index<0>, std::move(*other))
                     : State(std::in_place_index<1>, Fail(other.error()))) {}

  bool ok() const { return state_.index() == 0; }
  explicit operator bool() const { return ok(); }
  // The value; only on success.
  T& value() & { return std::get<0>(state_); }
  const T& value() const& { return std::get<0>(state_); }
  T&& value() && { return std::get<0>(std::move(state_)); }
  T& operator*() & { return value(); }
  const T& operator*() const& { return value(); }
  T&& operator*() && { return std::move(*this).value(); }
  T* operator->() { return &value(); }
  const T* operator->() const { return &value(); }
  // The value, or `fallback` on failure.
  T value_or(T fallback) const& { return ok() ? value() : std::move(fallback); }
  // The failure's message; empty on success.
  const std::string& error() const {
    static const std::string none;
    return ok() ? none : std::get<1>(state_).message;
  }

 private:
  using State = std::variant<T, Failure>;
  State state_;
};

// An operation without a value: success, or a failure's message.
template <>
class [[nodiscard]] Result<void> {
 public:
  Result() = default;
  Result(Failure failure) : failed_(true), message_(std::move(failure.message)) {}

  bool ok() const { return !failed_; }
  explicit operator bool() const { return ok(); }
  const std::string& error() const { return message_; }

 private:
  bool failed_ = false;
  std::string message_;
};

}  // namespace engine
