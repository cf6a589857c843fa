#include "platform/http/url_redaction.hpp"

#include <algorithm>
#include <cctype>
#include <vector>

namespace velmor {

namespace {

// The URL parser drops these wherever they stand.
bool is_tab_or_newline(char c) { return c == '\t' || c == '\n' || c == '\r'; }

// Where the authority of `url` begins: after the scheme's ":" and any slashes
// or backslashes, or after the leading slashes of an address without a
// scheme. Leading controls and spaces and tabs or newlines anywhere are
// skipped as the parser skips them.
std::size_t authority_start(std::string_view url) {
  std::size_t at = 0;
  while (at < url.size() && static_cast<unsigned char>(url[at]) <= 0x20) ++at;
  const std::size_t start = at;
  if (at < url.size() && std::isalpha(static_cast<unsigned char>(url[at]))) {
    while (at < url.size() &&
           (std::isalnum(static_cast<unsigned char>(url[at])) || url[at] == '+' || url[at] == '-' ||
            url[at] == '.' || is_tab_or_newline(url[at]))) {
      ++at;
    }
    at = at < url.size() && url[at] == ':' ? at + 1 : start;
  }
  while (at < url.size() && (url[at] == '/' || url[at] == '\\' || is_tab_or_newline(url[at]))) ++at;
  return at;
}

// The parts of `url` that may carry secrets, each with its "@", "?" or "#",
// found by the structure every address shares, whether or not the URL parser
// accepts it: the user information ends at the authority's last "@" (the
// authority ends at the first "/", "?" or "#"), the query runs from the first
// "?" to the fragment, the fragment from the first "#" to the end.
struct SecretParts {
  std::string_view user_information;
  std::string_view query;
  std::string_view fragment;
};

SecretParts secret_parts(std::string_view url) {
  SecretParts parts;
  const std::size_t fragment = url.find('#');
  if (fragment != std::string_view::npos) parts.fragment = url.substr(fragment);
  const std::string_view before_fragment = url.substr(0, fragment);
  const std::size_t query = before_fragment.find('?');
  if (query != std::string_view::npos) parts.query = before_fragment.substr(query);

  const std::size_t start = authority_start(url);
  const std::size_t end = std::min(url.find_first_of("/?#", start), url.size());
  const std::size_t at = url.substr(0, end).rfind('@');
  if (at != std::string_view::npos && at >= start)
    parts.user_information = url.substr(start, at + 1 - start);
  return parts;
}

}  // namespace

std::string url_without_secrets(std::string_view url) {
  const SecretParts parts = secret_parts(url);
  const std::size_t user_start =
      parts.user_information.empty()
          ? 0
          : static_cast<std::size_t>(parts.user_information.data() - url.data());
  std::string_view rest = url.substr(user_start + parts.user_information.size());
  rest = rest.substr(0, rest.find_first_of("?#"));
  return std::string(url.substr(0, user_start)).append(rest);
}

std::string redact_url_secrets(std::string text, std::string_view url) {
  const SecretParts parts = secret_parts(url);
  // Every occurrence of every part is marked in the text as given, then all
  // are removed at once: a part may hold another (a fragment may end with
  // the query's text).
  std::vector<bool> secret(text.size(), false);
  for (std::string_view part : {parts.user_information, parts.query, parts.fragment}) {
    // Each with its "@", "?" or "#": the bare text may also occur in other words.
    if (part.size() < 2) continue;
    for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1))
      std::fill_n(secret.begin() + static_cast<std::ptrdiff_t>(at), part.size(), true);
  }
  std::string kept;
  kept.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (!secret[i]) kept.push_back(text[i]);
  }
  return kept;
}

}  // namespace velmor
