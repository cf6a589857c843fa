#pragma once

// The name under which a download is stored: from the Content-Disposition
// value, or from the last segment of the address's path; always one safe,
// non-empty file name.

#include <optional>
#include <string>
#include <string_view>

namespace velmor {

std::string download_file_name(std::optional<std::string_view> content_disposition,
                               std::string_view url_path);

// Decodes every "%" followed by two hex digits; the bytes then become UTF-8
// text with U+FFFD for invalid sequences.
std::string percent_decode_lossy(std::string_view text);

// Replaces control characters and < > : " | ? * with "_"; keeps the number of characters.
std::string sanitize_file_name(std::string_view name);

}  // namespace velmor
