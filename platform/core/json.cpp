/*
 * Writes JSON with its own string escaping, and reads it through a fast reader with the library
 * parser as the fallback. When the parser fails, read_json rescans the text before the failure
 * with a small tracker of open arrays and objects. The tracker finds a lone surrogate escape and
 * names the JSON Pointer where it stands. find_lone_surrogate_in_literal does the same for a
 * single string literal, giving a UTF-16 index instead. Both messages begin with kLoneSurrogate,
 * and that prefix is how is_lone_surrogate_error recognises them.
 */
#include "platform/core/json.hpp"

#include <algorithm>
#include <cstdio>
#include <optional>
#include <string>
#include <vector>

#include "platform/core/json_fast_reader.hpp"
#include "platform/core/json_special_bytes.hpp"
#include "platform/core/utf8.hpp"

namespace velmor {

namespace {

// is_lone_surrogate_error matches messages by this prefix, so every text built by
// lone_surrogate_text must begin with it.
constexpr std::string_view kLoneSurrogate = "a lone surrogate (U+";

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

// One open array or object on the way to a string.
struct Level {
  bool object = false;
  // True from "{" and again after each "," in an object, until the ":"; a string read while it is
  // set is a key.
  bool awaiting_key = false;
  std::size_t index = 0;  // of an array's current element
  std::string key;        // of an object's current member
};

// The JSON Pointer of the first `count` levels.
std::string pointer_of(const std::vector<Level>& levels, std::size_t count) {
  // Array levels give their index and object levels their key, with "~" written as "~0" and "/" as
  // "~1"; e.g. key "a/b" then index 1 gives "/a~1b/1".
  std::string pointer;
  for (std::size_t i = 0; i < count; ++i) {
    pointer += '/';
    if (!levels[i].object) {
      pointer += std::to_string(levels[i].index);
      continue;
    }
    for (char c : levels[i].key) {
      if (c == '~') {
        pointer += "~0";
      } else if (c == '/') {
        pointer += "~1";
      } else {
        pointer += c;
      }
    }
  }
  return pointer;
}

// "a lone surrogate (U+D800)"
std::string lone_surrogate_text(unsigned unit) {
  // A code unit is at most 0xFFFF, so four hex digits and the terminator fit.
  char hex[8];
  std::snprintf(hex, sizeof hex, "%04X", unit);
  return std::string(kLoneSurrogate) + hex + ")";
}

// Describes the first escaped lone surrogate in the strings of `text`, which
// is JSON up to it. A high surrogate that ends the text is not known to be
// lone.
std::optional<std::string> find_lone_surrogate(std::string_view text) {
  std::vector<Level> levels;
  std::size_t pos = 0;
  while (pos < text.size()) {
    const char c = text[pos];
    // Braces and brackets inside strings never reach here, because the string branch consumes the
    // whole string.
    if (c == '{' || c == '[') {
      levels.push_back(Level{.object = c == '{', .awaiting_key = c == '{', .index = 0, .key = {}});
    } else if ((c == '}' || c == ']') && !levels.empty()) {
      levels.pop_back();
    } else if (c == ',' && !levels.empty()) {
      if (levels.back().object) {
        levels.back().awaiting_key = true;
      } else {
        ++levels.back().index;
      }
    } else if (c == ':' && !levels.empty()) {
      levels.back().awaiting_key = false;
    } else if (c == '"') {
      const bool in_key = !levels.empty() && levels.back().awaiting_key;
      const std::size_t start = pos++;
      while (pos < text.size() && text[pos] != '"') {
        if (text[pos] != '\\') {
          ++pos;
          continue;
        }
        auto unit = unicode_escape_at(text, pos);
        if (!unit || !(is_high_surrogate(*unit) || is_low_surrogate(*unit))) {
          pos += 2;
          continue;
        }
        if (is_high_surrogate(*unit)) {
          // The low half of the pair may be cut off by the end of the text, so a high surrogate
          // here cannot be called lone.
          if (pos + 6 >= text.size()) return std::nullopt;
          auto next = unicode_escape_at(text, pos + 6);
          if (next && is_low_surrogate(*next)) {
            pos += 12;
            continue;
          }
        }
        const std::size_t depth = in_key ? levels.size() - 1 : levels.size();
        const std::string pointer = pointer_of(levels, depth);
        return lone_surrogate_text(*unit) + (in_key ? " in a key at " : " at ") +
               (pointer.empty() ? "the top level" : pointer);
      }
      if (in_key) {
        // The key is parsed without exceptions to undo its escapes for the pointer; a key that
        // fails to parse is recorded as empty.
        JsonValue key = JsonValue::parse(text.substr(start, pos + 1 - start), nullptr, false);
        levels.back().key = key.is_string() ? key.get<std::string>() : std::string();
      }
    }
    // Steps past the closing quote or the structural byte just handled.
    ++pos;
  }
  return std::nullopt;
}

void append_escape(std::string& out, unsigned char c) {
  switch (c) {
    case '"':
      out += "\\\"";
      return;
    case '\\':
      out += "\\\\";
      return;
    case '\b':
      out += "\\b";
      return;
    case '\f':
      out += "\\f";
      return;
    case '\n':
      out += "\\n";
      return;
    case '\r':
      out += "\\r";
      return;
    case '\t':
      out += "\\t";
      return;
    default: {
      char escape[8];
      std::snprintf(escape, sizeof escape, "\\u%04x", c);
      out += escape;
    }
  }
}

void append_string(std::string& out, const std::string& text) {
  // Text that is not valid UTF-8 is left to the library, whose replace handler substitutes
  // replacement characters instead of throwing.
  if (!is_valid_utf8(text)) {
    out += JsonValue(text).dump(-1, ' ', false, JsonValue::error_handler_t::replace);
    return;
  }
  out += '"';
  std::size_t run = 0;
  std::size_t pos = 0;
  while (pos < text.size()) {
    // Bytes that need no escape are copied later in one piece from run. Each byte the skip stops
    // at is still tested here, and only control bytes, quote and backslash are escaped, so
    // non-ASCII text is written as raw UTF-8.
    pos = skip_plain_json_words(text, pos, text.size());
    if (pos == text.size()) break;
    const auto c = static_cast<unsigned char>(text[pos]);
    if (c < 0x20 || c == '"' || c == '\\') {
      out.append(text, run, pos - run);
      append_escape(out, c);
      run = pos + 1;
    }
    ++pos;
  }
  out.append(text, run);
  out += '"';
}

}  // namespace

std::string write_json(const JsonValue& value) {
  std::string out;
  append_json(out, value);
  return out;
}

// Recursion depth follows the nesting of value. Object keys get the same escaping as strings, and
// numbers, booleans and null use the library's own form.
void append_json(std::string& out, const JsonValue& value) {
  if (value.is_string()) {
    append_string(out, value.get_ref<const std::string&>());
  } else if (value.is_object()) {
    out += '{';
    for (auto it = value.begin(); it != value.end(); ++it) {
      if (it != value.begin()) out += ',';
      append_string(out, it.key());
      out += ':';
      append_json(out, it.value());
    }
    out += '}';
  } else if (value.is_array()) {
    out += '[';
    for (auto it = value.begin(); it != value.end(); ++it) {
      if (it != value.begin()) out += ',';
      append_json(out, *it);
    }
    out += ']';
  } else {
    out += value.dump();
  }
}

// Gives null both for a value that is not an object and for a missing key; otherwise the pointer
// refers to the member inside value.
const JsonValue* json_member(const JsonValue& value, std::string_view key) {
  if (!value.is_object()) return nullptr;
  auto it = value.find(std::string(key));
  return it == value.end() ? nullptr : &*it;
}

const std::string* json_string_member(const JsonValue& value, std::string_view key) {
  const JsonValue* member = json_member(value, key);
  return member != nullptr && member->is_string() ? member->get_ptr<const std::string*>() : nullptr;
}

// The fast reader is tried first; when it gives nothing the full parser runs, and its exceptions
// are turned into ErrorValues.
Result<JsonValue> read_json(std::string_view text) {
  if (auto value = read_json_fast(text)) return std::move(*value);
  try {
    return JsonValue::parse(text);
  } catch (const JsonValue::parse_error& error) {
    // The parser stops at the first lone surrogate; the text before is JSON.
    if (auto lone = find_lone_surrogate(text.substr(0, std::min(error.byte, text.size())))) {
      return ErrorValue(std::move(*lone));
    }
    return ErrorValue(error.what());
  } catch (const JsonValue::exception& error) {
    return ErrorValue(error.what());
  }
}

std::optional<std::string> find_lone_surrogate_in_literal(std::string_view literal) {
  std::size_t index = 0;
  for (std::size_t pos = 1; pos + 1 < literal.size();) {
    const auto byte = static_cast<unsigned char>(literal[pos]);
    if (byte != '\\') {
      if ((byte & 0xC0) != 0x80) ++index;  // a lead byte
      if (byte >= 0xF0) ++index;           // of a code point beyond the BMP: a pair
      ++pos;
      continue;
    }
    auto unit = unicode_escape_at(literal, pos);
    if (!unit || !(is_high_surrogate(*unit) || is_low_surrogate(*unit))) {
      ++index;
      pos += unit ? 6 : 2;
      continue;
    }
    auto next = unicode_escape_at(literal, pos + 6);
    // Unlike find_lone_surrogate, this sees the whole literal, so a high surrogate followed only
    // by the closing quote is reported as lone.
    if (is_high_surrogate(*unit) && next && is_low_surrogate(*next)) {
      index += 2;
      pos += 12;
      continue;
    }
    return lone_surrogate_text(*unit) + " at index " + std::to_string(index);
  }
  return std::nullopt;
}

bool is_lone_surrogate_error(const ErrorValue& error) {
  return error.message().starts_with(kLoneSurrogate);
}

}  // namespace velmor
