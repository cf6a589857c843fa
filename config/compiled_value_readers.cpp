/*
 * Reads single compiled-in values with the program's own URL, domain and JSON readers, and turns
 * each refusal into one message. Every message names the build variable, what the value must be,
 * the value as given, and a detail when one is known. read_origin and check_domain also require
 * the value to be written exactly as the parser would write it back.
 */
#include "config/compiled_value_readers.hpp"

#include <string>

namespace velmor {

namespace {

// Gives messages such as: VELMOR_X must be <what>; got "<value>": <detail>. The ": <detail>" part
// is left off when detail is empty.
ErrorValue value_error(std::string_view variable, std::string_view what, std::string_view value,
                       std::string_view detail) {
  std::string text = std::string(variable) + " must be " + std::string(what) + "; got \"" +
                     std::string(value) + "\"";
  if (!detail.empty()) text += ": " + std::string(detail);
  return ErrorValue(std::move(text));
}

bool is_http_scheme(std::string_view scheme) { return scheme == "http" || scheme == "https"; }

std::string in_quotes(std::string_view text) { return "\"" + std::string(text) + "\""; }

}  // namespace

Result<ParsedUrl> read_origin(std::string_view variable, std::string_view origin) {
  constexpr std::string_view what =
      "an http(s) origin (scheme, host and optional port; no path, no trailing slash) written "
      "as the URL parser writes it";
  // The "/" turns the origin into its root address so that the URL parser can read it. Comparing
  // the serialized origin with the input afterwards refuses any text the parser would rewrite, a
  // path included, and the error shows the form it reads as.
  auto root = parse_url(std::string(origin) + "/");
  if (!root) return value_error(variable, what, origin, root.error().message());
  if (!is_http_scheme(url_scheme(*root))) {
    return value_error(variable, what, origin, "the scheme is " + in_quotes(url_scheme(*root)));
  }
  const std::string serialized = serialize_origin(root->record());
  if (serialized != origin) {
    return value_error(variable, what, origin, "it reads as the origin " + in_quotes(serialized));
  }
  return root;
}

Result<ParsedUrl> read_http_address(std::string_view variable, std::string_view text) {
  constexpr std::string_view what = "an http(s) address";
  auto url = parse_url(text);
  if (!url) return value_error(variable, what, text, url.error().message());
  if (!is_http_scheme(url_scheme(*url))) {
    return value_error(variable, what, text, "the scheme is " + in_quotes(url_scheme(*url)));
  }
  return url;
}

Status check_domain(std::string_view variable, std::string_view domain) {
  constexpr std::string_view what =
      "a domain name in lower-case ASCII, as hosts appear in addresses, without a trailing dot";
  // The ASCII form must equal the input exactly. A domain written in any other form than the one
  // addresses use is refused, and the message shows that form.
  auto ascii = domain_to_ascii(domain, true);
  if (!ascii) return value_error(variable, what, domain, "it is not a valid DNS name");
  if (*ascii != domain) {
    return value_error(variable, what, domain, "addresses write it as " + in_quotes(*ascii));
  }
  // This case gives no detail because the "what" text already says "without a trailing dot".
  if (domain.ends_with('.')) return value_error(variable, what, domain, "");
  return {};
}

Result<JsonValue> read_json_text(std::string_view variable, std::string_view text) {
  // The parse is asked not to throw, and a failed parse shows as a discarded value. The reader's
  // own error detail is therefore not in the message.
  JsonValue value = JsonValue::parse(text, nullptr, false);
  if (value.is_discarded()) {
    return value_error(variable, "JSON text (no comments, no trailing commas)", text, "");
  }
  return value;
}

}  // namespace velmor
