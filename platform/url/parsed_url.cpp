/*
 * Wraps the basic URL parser for the program's own code. parse_with_base runs basic_url_parse; on
 * failure it builds an "invalid URL" message that quotes the input with control characters
 * escaped, and on success it wraps the record in ParsedUrl. ParsedUrl serializes the full URL and
 * its path once, at construction. The accessor functions return views into the stored record and
 * those two strings, so the views are valid only while the ParsedUrl lives.
 */
#include <cstdio>

#include "platform/url/url.hpp"

namespace velmor {

namespace {

// The input as it appears in a one-line error text: controls escaped.
std::string quoted_for_message(std::string_view text) {
  // Example: a tab becomes \x09 and a quote becomes \", so the result stays on one line and its
  // closing quote is unambiguous.
  std::string out = "\"";
  for (const char c : text) {
    const auto byte = static_cast<unsigned char>(c);
    if (byte < 0x20 || byte == 0x7F) {
      char escaped[8];
      std::snprintf(escaped, sizeof escaped, "\\x%02X", byte);
      out += escaped;
    } else if (c == '"' || c == '\\') {
      out.push_back('\\');
      out.push_back(c);
    } else {
      out.push_back(c);
    }
  }
  out.push_back('"');
  return out;
}

// `shown` is used only in the error message; the parse always runs on `text`.
Result<ParsedUrl> parse_with_base(std::string_view text, const UrlRecord* base,
                                  std::string_view shown) {
  Result<UrlRecord> record = basic_url_parse(text, base);
  if (!record) {
    return ErrorValue("invalid URL: " + quoted_for_message(shown) + " (" +
                      record.error().message() + ")");
  }
  return ParsedUrl(std::move(*record));
}

}  // namespace

// record_ is declared before text_ and path_text_, so it is initialized first and both
// serializations read the moved-in member rather than the moved-from parameter.
ParsedUrl::ParsedUrl(UrlRecord record)
    : record_(std::move(record)),
      text_(serialize_url(record_)),
      path_text_(serialize_path(record_)) {}

Result<ParsedUrl> parse_url(std::string_view text) { return parse_with_base(text, nullptr, text); }

Result<ParsedUrl> parse_url_showing(std::string_view text, std::string_view shown) {
  return parse_with_base(text, nullptr, shown);
}

Result<ParsedUrl> parse_url(std::string_view text, const ParsedUrl& base) {
  return parse_with_base(text, &base.record(), text);
}

std::string_view url_scheme(const ParsedUrl& url) { return url.record_.scheme; }

std::optional<std::string_view> url_host(const ParsedUrl& url) {
  if (!url.record_.host) return std::nullopt;
  return std::string_view(*url.record_.host);
}

std::string_view url_path(const ParsedUrl& url) { return url.path_text_; }

std::optional<std::string_view> url_query(const ParsedUrl& url) {
  if (!url.record_.query) return std::nullopt;
  return std::string_view(*url.record_.query);
}

std::string_view url_text(const ParsedUrl& url) { return url.text_; }

}  // namespace velmor
