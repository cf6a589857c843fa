#pragma once

// A store's path as a page names it, confined to the store folder.

#include <string>
#include <string_view>
#include <vector>

#include "platform/core/error.hpp"

namespace velmor {

struct StorePath {
  std::vector<std::string> directories;  // below the store folder, outermost first
  std::string file_name;
  std::string text;  // normalised: the components joined by "/"
};

// Splits `path` at "/", dropping empty and "." components. Refused: empty,
// absolute, NUL bytes, any ".." component.
Result<StorePath> parse_store_path(std::string_view path);

// A JSON-quoted form of a text for error messages.
std::string quoted_store_text(std::string_view text);

}  // namespace velmor
