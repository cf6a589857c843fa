#pragma once

// Addresses in error texts: a signed link carries its signature in the query
// and a link may carry a user name and password, so texts show addresses
// without user information, query and fragment.

#include <string>
#include <string_view>

namespace velmor {

// `url` without its user information, query and fragment; also for an
// address that the URL parser refuses.
std::string url_without_secrets(std::string_view url);

// `text` without any occurrence of `url`'s "user:password@", "?query" and
// "#fragment", all removed in one pass.
std::string redact_url_secrets(std::string text, std::string_view url);

}  // namespace velmor
