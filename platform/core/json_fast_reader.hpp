#pragma once

// A JSON reader for the common case, several times faster than the general
// parser on long strings. It takes exactly the texts the general parser takes
// and gives the same values, except that it leaves some valid texts to it:
// numbers out of the range of their type, and strings with escaped lone
// surrogates. Faults get no description here; the general parser gives it.

#include <optional>
#include <string_view>

#include "platform/core/json.hpp"

namespace velmor {

// The value of `text`, or none when the text is no JSON or is left to the
// general parser.
std::optional<JsonValue> read_json_fast(std::string_view text);

}  // namespace velmor
