#pragma once

#include <nlohmann/json.hpp>
#include <string_view>

#include "platform/core/error.hpp"

namespace velmor {

// The value of configuration sections and bridge payloads.
using JsonValue = nlohmann::json;

// A member of a JSON object by key; nullptr when absent or when `value` is no object.
const JsonValue* json_member(const JsonValue& value, std::string_view key);

// Parses JSON text as JavaScript writes it: a "\u" escape of a lone UTF-16
// surrogate, which JSON.stringify gives for a lone surrogate in a string, is
// read as U+FFFD. Any other fault is the error.
Result<JsonValue> read_json(std::string_view text);

}  // namespace velmor
