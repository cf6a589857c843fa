#pragma once

#include <nlohmann/json.hpp>
#include <string_view>

namespace velmor {

// The value of configuration sections and bridge payloads.
using JsonValue = nlohmann::json;

// A member of a JSON object by key; nullptr when absent or when `value` is no object.
const JsonValue* json_member(const JsonValue& value, std::string_view key);

}  // namespace velmor
