#include "platform/core/error.hpp"

namespace velmor {

namespace {

std::string to_one_line(std::string text) {
  for (char& c : text) {
    if (c == '\n' || c == '\r') c = ' ';
  }
  return text;
}

}  // namespace

ErrorValue::ErrorValue(std::string message, ErrorKind kind)
    : message_(to_one_line(std::move(message))), kind_(kind) {}

ErrorValue ErrorValue::with_prefix(std::string_view prefix) const {
  return ErrorValue(std::string(prefix) + message_, kind_);
}

}  // namespace velmor
