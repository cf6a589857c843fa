#pragma once

#include <string>
#include <string_view>

namespace velmor {

bool is_utf8(std::string_view bytes);

// `bytes` with every byte that does not start a valid UTF-8 sequence replaced
// by U+FFFD.
std::string lossy_utf8(std::string_view bytes);

// Replaces every occurrence of `from` (not empty) in `text`, left to right.
void replace_all(std::string& text, std::string_view from, std::string_view to);

}  // namespace velmor
