#pragma once

#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>

#include "platform/core/error.hpp"

namespace velmor {

// The value of configuration sections and bridge payloads.
using JsonValue = nlohmann::json;

// A member of a JSON object by key; nullptr when absent or when `value` is no object.
const JsonValue* json_member(const JsonValue& value, std::string_view key);

// A string member of a JSON object by key; nullptr when absent or no string.
const std::string* json_string_member(const JsonValue& value, std::string_view key);

// Parses JSON text. Strings hold Unicode text: a "\u" escape of a lone UTF-16
// surrogate (JSON.stringify writes one for a lone surrogate; UTF-8 cannot
// hold it) is refused with "a lone surrogate (U+D800) at /a/0", naming the
// string by its JSON Pointer, or "a lone surrogate (U+DC00) in a key at /a",
// naming the object whose key holds it; a pointer to the whole value reads
// "the top level". Any other fault gives the parser's description.
Result<JsonValue> read_json(std::string_view text);

// The JSON text of `value` as value.dump() writes it, invalid UTF-8 in a
// string written as U+FFFD; long strings are copied in runs.
std::string write_json(const JsonValue& value);
void append_json(std::string& out, const JsonValue& value);

// Whether read_json refused a text for a lone surrogate.
bool is_lone_surrogate_error(const ErrorValue& error);

// The first lone surrogate of a JSON string literal, as JSON.stringify writes
// a string: "a lone surrogate (U+D800) at index 3", counted in UTF-16 code
// units of the string's value. None when the literal holds none.
std::optional<std::string> find_lone_surrogate_in_literal(std::string_view literal);

}  // namespace velmor
