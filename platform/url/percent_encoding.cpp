/*
 * Implements the percent-encode sets, percent encoding and percent decoding. Each set is a smaller
 * set plus a few ASCII characters, so membership is tested by recursing down to the C0 control
 * set. Encoding emits a code point unchanged when it lies outside the set, and otherwise emits %XX
 * for each of its UTF-8 bytes. Decoding turns %XX back into one byte and leaves any other text as
 * it is.
 */
#include "platform/url/code_points.hpp"
#include "platform/url/url.hpp"

namespace velmor {

namespace {

bool in_any(std::uint32_t c, std::string_view members) {
  // Members are ASCII only, so any code point of 0x80 or above is never matched here; those code
  // points are caught by the C0 control test instead.
  return c < 0x80 && members.find(static_cast<char>(c)) != std::string_view::npos;
}

}  // namespace

bool in_percent_encode_set(std::uint32_t c, PercentEncodeSet set) {
  switch (set) {
    case PercentEncodeSet::c0_control:
      // The range covers DEL and every non-ASCII code point, and every other set builds on it, so
      // no set ever passes a non-ASCII code point through unencoded.
      return c < 0x20 || c > 0x7E;
    case PercentEncodeSet::fragment:
      return in_percent_encode_set(c, PercentEncodeSet::c0_control) || in_any(c, " \"<>`");
    case PercentEncodeSet::query:
      return in_percent_encode_set(c, PercentEncodeSet::c0_control) || in_any(c, " \"#<>");
    case PercentEncodeSet::special_query:
      return in_percent_encode_set(c, PercentEncodeSet::query) || c == '\'';
    case PercentEncodeSet::path:
      // Example: '{' is encoded in the path set but left as is in the query set.
      return in_percent_encode_set(c, PercentEncodeSet::query) || in_any(c, "?^`{}");
    case PercentEncodeSet::userinfo:
      return in_percent_encode_set(c, PercentEncodeSet::path) || in_any(c, "/:;=@[\\]|");
    case PercentEncodeSet::component:
      return in_percent_encode_set(c, PercentEncodeSet::userinfo) || in_any(c, "$%&+,");
    case PercentEncodeSet::application_x_www_form_urlencoded:
      return in_percent_encode_set(c, PercentEncodeSet::component) || in_any(c, "!'()~");
  }
  return true;
}

std::string utf8_percent_encode(std::string_view input, PercentEncodeSet set, bool space_as_plus) {
  std::string output;
  output.reserve(input.size());
  for (char32_t c : decode_utf8(input)) {
    // A space becomes '+' before the set is consulted, whatever the set.
    if (space_as_plus && c == U' ') {
      output.push_back('+');
    } else {
      url_detail::append_percent_encoded(output, c, set);
    }
  }
  return output;
}

namespace url_detail {

void append_percent_encoded(std::string& out, char32_t c, PercentEncodeSet set) {
  if (!in_percent_encode_set(c, set)) {
    // Reached only for code points at or below 0x7E (see the C0 control case), so the narrowing
    // cast keeps the value.
    out.push_back(static_cast<char>(c));
    return;
  }
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string bytes;
  // Example: U+00E9 is the UTF-8 bytes C3 A9 and yields "%C3%A9"; a space (0x20) yields "%20".
  append_utf8(bytes, c);
  for (const unsigned char byte : bytes) {
    out.push_back('%');
    out.push_back(kHex[byte >> 4]);
    out.push_back(kHex[byte & 0xF]);
  }
}

}  // namespace url_detail

std::string percent_decode(std::string_view input) {
  std::string output;
  output.reserve(input.size());
  for (std::size_t i = 0; i < input.size(); ++i) {
    if (input[i] == '%' && i + 2 < input.size() && is_ascii_hex_digit(input[i + 1]) &&
        is_ascii_hex_digit(input[i + 2])) {
      // Example: "%2F" gives 2*16+15 = 47, which is '/'. Digits of either case are accepted; a "%"
      // followed by non-hex text such as "%zz" is copied through.
      output.push_back(static_cast<char>(hex_value(input[i + 1]) * 16 + hex_value(input[i + 2])));
      i += 2;
    } else {
      output.push_back(input[i]);
    }
  }
  return output;
}

}  // namespace velmor
