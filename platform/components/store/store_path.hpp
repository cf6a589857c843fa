#pragma once

// A store's path as a page names it, confined to the store folder.

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "platform/core/error.hpp"

namespace velmor {

// Bounds of a store path, checked before the disk is touched: the text as
// given, each file or folder name, and the folders above the file.
inline constexpr std::size_t kMaxStorePathBytes = 4096;
inline constexpr std::size_t kMaxStoreNameBytes = 255;
inline constexpr std::size_t kMaxStoreFolderDepth = 64;

struct StorePath {
  std::vector<std::string> directories;  // below the store folder, outermost first
  std::string file_name;
  std::string text;  // normalised: the components joined by "/"
};

// Splits `path` at "/", dropping empty and "." components. Refused: empty,
// absolute, NUL bytes, any ".." component, paths beyond the bounds above, and
// a file name of the temporary files' form.
Result<StorePath> parse_store_path(std::string_view path);

// A JSON-quoted form of a text for error messages.
std::string quoted_store_text(std::string_view text);

}  // namespace velmor
