#include "platform/http/url_redaction.hpp"

namespace velmor {

std::string url_without_query(std::string_view url) {
  return std::string(url.substr(0, url.find_first_of("?#")));
}

std::string redact_url_query(std::string text, std::string_view url) {
  std::size_t cut = url.find_first_of("?#");
  if (cut == std::string_view::npos) return text;
  // With its "?" or "#" first, then the bare text after it.
  for (std::string_view secret : {url.substr(cut), url.substr(cut + 1)}) {
    if (secret.empty()) continue;
    for (std::size_t at = text.find(secret); at != std::string::npos; at = text.find(secret, at)) {
      text.erase(at, secret.size());
    }
  }
  return text;
}

}  // namespace velmor
