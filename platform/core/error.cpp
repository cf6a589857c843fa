/*
 * Out-of-line members of ErrorValue; with_prefix keeps the error's kind and adds no separator.
 */
#include "platform/core/error.hpp"

namespace velmor {

ErrorValue::ErrorValue(std::string message, ErrorKind kind)
    : message_(std::move(message)), kind_(kind) {}

ErrorValue ErrorValue::with_prefix(std::string_view prefix) const {
  return ErrorValue(std::string(prefix) + message_, kind_);
}

}  // namespace velmor
