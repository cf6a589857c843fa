#pragma once

// The "deep-link" section and the deep-link address among the program's arguments.

#include <optional>
#include <span>
#include <string>
#include <vector>

#include "platform/core/error.hpp"
#include "platform/core/json.hpp"

namespace velmor {

// The lower-cased schemes of `desktop.schemes`; none when the section is absent.
// The section shape: {"desktop": {"schemes": ["velmor", ...]}}.
Result<std::vector<std::string>> deep_link_schemes(const JsonValue* section);

// The first argument that parses as a URL with one of `schemes`, serialized.
std::optional<std::string> find_deep_link(std::span<const std::string> arguments,
                                          std::span<const std::string> schemes);

}  // namespace velmor
