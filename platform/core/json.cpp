#include "platform/core/json.hpp"

#include <string>

namespace velmor {

const JsonValue* json_member(const JsonValue& value, std::string_view key) {
  if (!value.is_object()) return nullptr;
  auto it = value.find(std::string(key));
  return it == value.end() ? nullptr : &*it;
}

}  // namespace velmor
