#pragma once

#include <string>
#include <string_view>
#include <utility>
#include <variant>

namespace velmor {

// What kind of failure an ErrorValue reports, where callers must tell kinds apart.
enum class ErrorKind {
  other,
  already_exists,
  not_found,
  permission_denied,
  timed_out,
};

// The error of every fallible step. Its text is kept as given: it may reach
// a page as it is; print_error_line puts it on one line for standard error.
class ErrorValue {
 public:
  explicit ErrorValue(std::string message, ErrorKind kind = ErrorKind::other);

  const std::string& message() const { return message_; }
  ErrorKind kind() const { return kind_; }

  // Same error with "prefix" put before the text.
  ErrorValue with_prefix(std::string_view prefix) const;

 private:
  std::string message_;
  ErrorKind kind_;
};

// Success with a T, or an ErrorValue.
template <class T>
class [[nodiscard]] Result {
 public:
  Result(T value) : state_(std::in_place_index<0>, std::move(value)) {}
  Result(ErrorValue error) : state_(std::in_place_index<1>, std::move(error)) {}

  bool ok() const { return state_.index() == 0; }
  explicit operator bool() const { return ok(); }

  T& value() & { return std::get<0>(state_); }
  const T& value() const& { return std::get<0>(state_); }
  T&& value() && { return std::get<0>(std::move(state_)); }
  T& operator*() & { return value(); }
  const T& operator*() const& { return value(); }
  T&& operator*() && { return std::move(*this).value(); }
  T* operator->() { return &value(); }
  const T* operator->() const { return &value(); }

  const ErrorValue& error() const { return std::get<1>(state_); }

 private:
  std::variant<T, ErrorValue> state_;
};

template <>
class [[nodiscard]] Result<void> {
 public:
  Result() = default;
  Result(ErrorValue error) : error_(std::move(error)), failed_(true) {}

  bool ok() const { return !failed_; }
  explicit operator bool() const { return ok(); }
  const ErrorValue& error() const { return error_; }

 private:
  ErrorValue error_{std::string{}};
  bool failed_ = false;
};

using Status = Result<void>;

}  // namespace velmor
