#include "platform/core/json.hpp"

#include <optional>
#include <string>

namespace velmor {

namespace {

// The UTF-16 code unit of the escape "\uXXXX" at `pos`, if one stands there.
std::optional<unsigned> unicode_escape_at(std::string_view text, std::size_t pos) {
  if (pos + 6 > text.size() || text[pos] != '\\' || text[pos + 1] != 'u') return std::nullopt;
  unsigned unit = 0;
  for (std::size_t i = pos + 2; i < pos + 6; ++i) {
    char c = text[i];
    unsigned digit;
    if (c >= '0' && c <= '9') {
      digit = static_cast<unsigned>(c - '0');
    } else if (c >= 'a' && c <= 'f') {
      digit = static_cast<unsigned>(c - 'a' + 10);
    } else if (c >= 'A' && c <= 'F') {
      digit = static_cast<unsigned>(c - 'A' + 10);
    } else {
      return std::nullopt;
    }
    unit = unit * 16 + digit;
  }
  return unit;
}

bool is_high_surrogate(unsigned unit) { return unit >= 0xD800 && unit <= 0xDBFF; }
bool is_low_surrogate(unsigned unit) { return unit >= 0xDC00 && unit <= 0xDFFF; }

// `text` with every escaped lone surrogate inside a string written as
// "\ufffd"; escaped pairs and everything else stay as they are.
std::string replace_lone_surrogate_escapes(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  bool in_string = false;
  std::size_t pos = 0;
  while (pos < text.size()) {
    char c = text[pos];
    if (!in_string) {
      if (c == '"') in_string = true;
      out += c;
      ++pos;
      continue;
    }
    if (c == '"') {
      in_string = false;
      out += c;
      ++pos;
      continue;
    }
    if (c != '\\' || pos + 1 >= text.size()) {
      out += c;
      ++pos;
      continue;
    }
    auto unit = unicode_escape_at(text, pos);
    if (!unit || !(is_high_surrogate(*unit) || is_low_surrogate(*unit))) {
      out.append(text.substr(pos, 2));  // any other escape, kept whole
      pos += 2;
      continue;
    }
    if (is_high_surrogate(*unit)) {
      auto next = unicode_escape_at(text, pos + 6);
      if (next && is_low_surrogate(*next)) {
        out.append(text.substr(pos, 12));
        pos += 12;
        continue;
      }
    }
    out += "\\ufffd";
    pos += 6;
  }
  return out;
}

}  // namespace

const JsonValue* json_member(const JsonValue& value, std::string_view key) {
  if (!value.is_object()) return nullptr;
  auto it = value.find(std::string(key));
  return it == value.end() ? nullptr : &*it;
}

Result<JsonValue> read_json(std::string_view text) {
  try {
    return JsonValue::parse(replace_lone_surrogate_escapes(text));
  } catch (const JsonValue::exception& error) {
    return ErrorValue(error.what());
  }
}

}  // namespace velmor
