/*
 * Picks the name a download is stored under. name_from_disposition scans the Content-Disposition
 * parameters: a filename* value with a "''" marker is returned at once, and otherwise the last
 * plain filename is kept. Without either, the last segment of the URL path is percent-decoded
 * instead. download_file_name then keeps only the text after the last "/" or "\", replaces unsafe
 * characters through sanitize_file_name, trims White_Space and trailing dots and spaces, and falls
 * back to "download" when nothing is left.
 */
#include "src/downloads/file_naming.hpp"

#include <unicode/uchar.h>
#include <unicode/utf8.h>

#include "platform/core/ascii.hpp"
#include "platform/core/utf8.hpp"
#include "platform/url/url.hpp"

namespace velmor {

namespace {

// Trims White_Space characters at both ends of valid UTF-8 text.
std::string_view trim_white_space(std::string_view text) {
  const auto* bytes = reinterpret_cast<const uint8_t*>(text.data());
  auto length = static_cast<int32_t>(text.size());
  int32_t start = 0;
  while (start < length) {
    int32_t next = start;
    UChar32 c;
    U8_NEXT(bytes, next, length, c);
    // A negative c marks an invalid sequence, so trimming stops there instead of skipping over
    // bytes it cannot read.
    if (c < 0 || !u_hasBinaryProperty(c, UCHAR_WHITE_SPACE)) break;
    start = next;
  }
  int32_t end = length;
  while (end > start) {
    int32_t previous = end;
    UChar32 c;
    // U8_PREV never steps back past start, so the two scans cannot cross.
    U8_PREV(bytes, start, previous, c);
    if (c < 0 || !u_hasBinaryProperty(c, UCHAR_WHITE_SPACE)) break;
    end = previous;
  }
  return text.substr(static_cast<std::size_t>(start), static_cast<std::size_t>(end - start));
}

// Strips any number of quotes at each end, not a matched pair; a value of just "" becomes empty.
std::string_view strip_quotes(std::string_view value) {
  while (value.starts_with('"')) value.remove_prefix(1);
  while (value.ends_with('"')) value.remove_suffix(1);
  return value;
}

// The name a Content-Disposition value carries, if any.
std::optional<std::string> name_from_disposition(std::string_view value) {
  std::optional<std::string> candidate;
  for (;;) {
    std::size_t end = value.find(';');
    std::string_view part = trim_white_space(value.substr(0, end));
    std::size_t equals = part.find('=');
    if (equals != std::string_view::npos) {
      std::string key = ascii_lowercase(trim_white_space(part.substr(0, equals)));
      std::string_view parameter = trim_white_space(part.substr(equals + 1));
      if (key == "filename") {
        // A later filename parameter overwrites an earlier one; only filename* ends the scan
        // early.
        candidate = std::string(strip_quotes(parameter));
      } else if (key == "filename*") {
        // The charset and language before "''" are dropped and only the rest is decoded; for
        // example UTF-8''a%20b.txt gives "a b.txt".
        if (std::size_t marks = parameter.find("''"); marks != std::string_view::npos) {
          return percent_decode_lossy(parameter.substr(marks + 2));
        }
      }
    }
    // end is npos for the last part, so the loop returns after handling it.
    if (end == std::string_view::npos) return candidate;
    value.remove_prefix(end + 1);
  }
}

std::string_view after_last_separator(std::string_view text, std::string_view separators) {
  std::size_t last = text.find_last_of(separators);
  // With no separator the whole text is the segment; a trailing separator yields an empty one.
  return last == std::string_view::npos ? text : text.substr(last + 1);
}

}  // namespace

std::string percent_decode_lossy(std::string_view text) {
  return to_utf8(decode_utf8(percent_decode(text)));
}

std::string sanitize_file_name(std::string_view name) {
  std::string safe;
  safe.reserve(name.size());
  const auto* bytes = reinterpret_cast<const uint8_t*>(name.data());
  auto length = static_cast<int32_t>(name.size());
  for (int32_t i = 0; i < length;) {
    int32_t start = i;
    UChar32 c;
    U8_NEXT(bytes, i, length, c);
    // Invalid sequences give a negative c, are not replaced, and are copied as their original
    // bytes. "/" and "\" are kept here because the caller has already cut them off.
    bool replaced = (c >= 0 && c <= 0x1F) || (c >= 0x7F && c <= 0x9F) || c == '<' || c == '>' ||
                    c == ':' || c == '"' || c == '|' || c == '?' || c == '*';
    if (replaced) {
      safe.push_back('_');
    } else {
      safe.append(
          name.substr(static_cast<std::size_t>(start), static_cast<std::size_t>(i - start)));
    }
  }
  return safe;
}

std::string download_file_name(std::optional<std::string_view> content_disposition,
                               std::string_view url_path) {
  std::optional<std::string> candidate;
  if (content_disposition) candidate = name_from_disposition(*content_disposition);
  if (!candidate) candidate = percent_decode_lossy(after_last_separator(url_path, "/"));

  // Cutting at the last "/" or "\" drops any directory part, so "a/../b.txt" becomes "b.txt".
  std::string name = sanitize_file_name(after_last_separator(*candidate, "/\\"));
  std::string_view trimmed = trim_white_space(name);
  // "report. . " becomes "report", and ".." shrinks to empty and so becomes "download".
  while (!trimmed.empty() && (trimmed.back() == '.' || trimmed.back() == ' '))
    trimmed.remove_suffix(1);
  if (trimmed.empty()) return "download";
  return std::string(trimmed);
}

}  // namespace velmor
