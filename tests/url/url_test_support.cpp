#include "tests/url/url_test_support.hpp"

#include <fstream>
#include <sstream>
#include <stdexcept>

namespace velmor::url_test {

UrlGetters url_getters(const UrlRecord& url) {
  UrlGetters g;
  g.href = serialize_url(url);
  g.origin = serialize_origin(url);
  g.protocol = url.scheme + ":";
  g.username = url.username;
  g.password = url.password;
  g.hostname = url.host.value_or("");
  g.port = url.port ? std::to_string(*url.port) : "";
  g.host = url.host ? (url.port ? g.hostname + ":" + g.port : g.hostname) : "";
  g.pathname = serialize_path(url);
  g.search = url.query && !url.query->empty() ? "?" + *url.query : "";
  g.hash = url.fragment && !url.fragment->empty() ? "#" + *url.fragment : "";
  return g;
}

namespace {

bool parse_hex4(const std::string& text, std::size_t at, unsigned& value) {
  if (at + 4 > text.size()) return false;
  value = 0;
  for (std::size_t i = at; i < at + 4; ++i) {
    const char c = text[i];
    unsigned digit = 0;
    if (c >= '0' && c <= '9')
      digit = static_cast<unsigned>(c - '0');
    else if (c >= 'a' && c <= 'f')
      digit = static_cast<unsigned>(c - 'a' + 10);
    else if (c >= 'A' && c <= 'F')
      digit = static_cast<unsigned>(c - 'A' + 10);
    else
      return false;
    value = value * 16 + digit;
  }
  return true;
}

// Replaces "\uD8xx" escapes not followed by "\uDCxx" (and stray low surrogates) with "\uFFFD".
std::string replace_lone_surrogates(const std::string& text) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] != '\\' || i + 1 >= text.size()) {
      out.push_back(text[i]);
      continue;
    }
    unsigned unit = 0;
    if (text[i + 1] != 'u' || !parse_hex4(text, i + 2, unit)) {
      out.append(text, i, 2);
      ++i;
      continue;
    }
    const bool high = unit >= 0xD800 && unit <= 0xDBFF;
    const bool low = unit >= 0xDC00 && unit <= 0xDFFF;
    unsigned next = 0;
    if (high && i + 12 <= text.size() && text.compare(i + 6, 2, "\\u") == 0 &&
        parse_hex4(text, i + 8, next) && next >= 0xDC00 && next <= 0xDFFF) {
      out.append(text, i, 12);
      i += 11;
    } else if (high || low) {
      out += "\\uFFFD";
      i += 5;
    } else {
      out.append(text, i, 6);
      i += 5;
    }
  }
  return out;
}

}  // namespace

JsonValue load_conformance_json(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) throw std::runtime_error("cannot open " + path);
  std::stringstream buffer;
  buffer << in.rdbuf();
  return JsonValue::parse(replace_lone_surrogates(buffer.str()));
}

}  // namespace velmor::url_test
