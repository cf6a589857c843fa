#pragma once

// Addresses in error texts: a signed link carries its signature in the query,
// so texts show addresses without query and fragment.

#include <string>
#include <string_view>

namespace velmor {

// `url` without its query and fragment.
std::string url_without_query(std::string_view url);

// `text` without any occurrence of `url`'s "?query" and "#fragment".
std::string redact_url_query(std::string text, std::string_view url);

}  // namespace velmor
