#pragma once

// Helpers for URL tests: the URL API's getters and conformance data loading.

#include <string>

#include "platform/core/json.hpp"
#include "platform/url/url.hpp"

namespace velmor::url_test {

// What the URL API's getters return for a record.
struct UrlGetters {
  std::string href;
  std::string origin;
  std::string protocol;
  std::string username;
  std::string password;
  std::string host;
  std::string hostname;
  std::string port;
  std::string pathname;
  std::string search;
  std::string hash;
};
UrlGetters url_getters(const UrlRecord& url);

// Reads a JSON file whose strings may hold lone UTF-16 surrogate escapes; those become U+FFFD,
// as when a JavaScript string is converted to a scalar value string.
JsonValue load_conformance_json(const std::string& path);

}  // namespace velmor::url_test
