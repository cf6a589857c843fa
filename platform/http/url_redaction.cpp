#include "platform/http/url_redaction.hpp"

namespace velmor {

namespace {

// The user information of `url` with its "@" ("user:password@"); empty when it has none.
std::string_view user_information(std::string_view url) {
  std::size_t scheme_end = url.find("://");
  if (scheme_end == std::string_view::npos) return {};
  std::size_t start = scheme_end + 3;
  std::string_view authority = url.substr(start);
  authority = authority.substr(0, authority.find_first_of("/?#"));
  std::size_t at = authority.rfind('@');
  if (at == std::string_view::npos) return {};
  return url.substr(start, at + 1);
}

std::string erase_all(std::string text, std::string_view secret) {
  for (std::size_t at = text.find(secret); at != std::string::npos; at = text.find(secret, at)) {
    text.erase(at, secret.size());
  }
  return text;
}

}  // namespace

std::string url_without_secrets(std::string_view url) {
  std::string_view user = user_information(url);
  std::size_t user_start = user.empty() ? 0 : static_cast<std::size_t>(user.data() - url.data());
  std::string_view rest = url.substr(user_start + user.size());
  return std::string(url.substr(0, user_start)) +
         std::string(rest.substr(0, rest.find_first_of("?#")));
}

std::string redact_url_secrets(std::string text, std::string_view url) {
  std::size_t fragment = url.find('#');
  std::size_t query = url.substr(0, fragment).find('?');
  std::string_view secrets[3];
  if (query != std::string_view::npos) secrets[0] = url.substr(query, fragment - query);
  if (fragment != std::string_view::npos) secrets[1] = url.substr(fragment);
  secrets[2] = user_information(url);
  // Each with its "?", "#" or "@": the bare text may also occur in other words.
  for (std::string_view secret : secrets) {
    if (secret.size() < 2) continue;
    text = erase_all(std::move(text), secret);
  }
  return text;
}

}  // namespace velmor
