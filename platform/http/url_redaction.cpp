#include "platform/http/url_redaction.hpp"

namespace velmor {

std::string url_without_query(std::string_view url) {
  return std::string(url.substr(0, url.find_first_of("?#")));
}

std::string redact_url_query(std::string text, std::string_view url) {
  std::size_t fragment = url.find('#');
  std::size_t query = url.substr(0, fragment).find('?');
  std::string_view secrets[2];
  if (query != std::string_view::npos) secrets[0] = url.substr(query, fragment - query);
  if (fragment != std::string_view::npos) secrets[1] = url.substr(fragment);
  // Each with its "?" or "#": the bare text may also occur in other words.
  for (std::string_view secret : secrets) {
    if (secret.size() < 2) continue;
    for (std::size_t at = text.find(secret); at != std::string::npos; at = text.find(secret, at)) {
      text.erase(at, secret.size());
    }
  }
  return text;
}

}  // namespace velmor
