#include "platform/core/json_fast_reader.hpp"

#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "platform/core/json_special_bytes.hpp"
#include "platform/core/utf8.hpp"

namespace velmor {

namespace {

int hex_digit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

class FastReader {
 public:
  explicit FastReader(std::string_view text) : text_(text) {}

  // No recursion: the open arrays and objects are kept on a stack of their
  // own, so that depth costs no call stack.
  std::optional<JsonValue> read() {
    JsonValue root;
    std::vector<JsonValue*> open;
    JsonValue* slot = &root;
    for (;;) {
      skip_space();
      if (at_end()) return std::nullopt;
      const char c = text_[pos_];
      if (c == '[' || c == '{') {
        ++pos_;
        *slot = c == '[' ? JsonValue::array() : JsonValue::object();
        skip_space();
        if (at_end()) return std::nullopt;
        if (text_[pos_] != (c == '[' ? ']' : '}')) {
          open.push_back(slot);
          slot = next_slot(*slot);
          if (slot == nullptr) return std::nullopt;
          continue;
        }
        ++pos_;
      } else if (!read_scalar(*slot)) {
        return std::nullopt;
      }
      // A value ended: close what ends with it, then find the next value's place.
      for (;;) {
        skip_space();
        if (open.empty()) {
          if (!at_end()) return std::nullopt;
          return std::optional<JsonValue>(std::move(root));
        }
        if (at_end()) return std::nullopt;
        JsonValue& container = *open.back();
        const char next = text_[pos_++];
        if (next == ',') {
          slot = next_slot(container);
          if (slot == nullptr) return std::nullopt;
          break;
        }
        if (next != (container.is_array() ? ']' : '}')) return std::nullopt;
        open.pop_back();
      }
    }
  }

 private:
  bool at_end() const { return pos_ >= text_.size(); }

  void skip_space() {
    while (!at_end()) {
      const char c = text_[pos_];
      if (c != ' ' && c != '\t' && c != '\n' && c != '\r') return;
      ++pos_;
    }
  }

  // Where the next element of an open array or object goes; for an object,
  // after its key and colon. An element of an array is only added once the
  // one before it is complete, so no open value ever moves.
  JsonValue* next_slot(JsonValue& container) {
    if (container.is_array()) {
      container.push_back(nullptr);
      return &container.back();
    }
    skip_space();
    if (at_end() || text_[pos_] != '"') return nullptr;
    std::string key;
    if (!read_string(key)) return nullptr;
    skip_space();
    if (at_end() || text_[pos_] != ':') return nullptr;
    ++pos_;
    // A repeated key takes the later value.
    return &container.get_ref<JsonValue::object_t&>()[std::move(key)];
  }

  bool read_scalar(JsonValue& out) {
    switch (text_[pos_]) {
      case '"': {
        std::string text;
        if (!read_string(text)) return false;
        out = std::move(text);
        return true;
      }
      case 't':
        out = true;
        return read_word("true");
      case 'f':
        out = false;
        return read_word("false");
      case 'n':
        out = nullptr;
        return read_word("null");
      default:
        return read_number(out);
    }
  }

  bool read_word(std::string_view word) {
    if (text_.substr(pos_, word.size()) != word) return false;
    pos_ += word.size();
    return true;
  }

  bool digit() const { return !at_end() && text_[pos_] >= '0' && text_[pos_] <= '9'; }

  bool digits() {
    if (!digit()) return false;
    while (digit()) ++pos_;
    return true;
  }

  // Integers without fraction or exponent are kept as integers: signed when
  // negative, else unsigned; other numbers as doubles. Numbers out of range
  // are left to the general parser.
  bool read_number(JsonValue& out) {
    const std::size_t start = pos_;
    const bool negative = text_[pos_] == '-';
    if (negative) ++pos_;
    if (!at_end() && text_[pos_] == '0') {
      ++pos_;
    } else if (!digits()) {
      return false;
    }
    bool integer = true;
    if (!at_end() && text_[pos_] == '.') {
      ++pos_;
      integer = false;
      if (!digits()) return false;
    }
    if (!at_end() && (text_[pos_] == 'e' || text_[pos_] == 'E')) {
      ++pos_;
      integer = false;
      if (!at_end() && (text_[pos_] == '+' || text_[pos_] == '-')) ++pos_;
      if (!digits()) return false;
    }
    const char* first = text_.data() + start;
    const char* last = text_.data() + pos_;
    if (integer && negative) return read_as<std::int64_t>(first, last, out);
    if (integer) return read_as<std::uint64_t>(first, last, out);
    double value = 0;
    auto [end, error] = std::from_chars(first, last, value);
    if (error != std::errc() || end != last || !std::isfinite(value)) return false;
    out = value;
    return true;
  }

  template <typename Number>
  static bool read_as(const char* first, const char* last, JsonValue& out) {
    Number value = 0;
    auto [end, error] = std::from_chars(first, last, value);
    if (error != std::errc() || end != last) return false;
    out = value;
    return true;
  }

  // At the opening quote. The literal's end, found first, bounds the
  // value's length; the value is then copied in runs between escapes.
  bool read_string(std::string& out) {
    const std::size_t start = ++pos_;
    std::size_t end = start;
    for (;;) {
      const void* quote = std::memchr(text_.data() + end, '"', text_.size() - end);
      if (quote == nullptr) return false;
      end = static_cast<std::size_t>(static_cast<const char*>(quote) - text_.data());
      std::size_t backslashes = 0;
      while (end - backslashes > start && text_[end - backslashes - 1] == '\\') ++backslashes;
      if (backslashes % 2 == 0) break;
      ++end;
    }
    // Escapes are ASCII, so no UTF-8 sequence spans one: the literal is
    // valid UTF-8 exactly when every run of it is.
    if (!is_valid_utf8(text_.substr(start, end - start))) return false;
    out.reserve(end - start);
    std::size_t run = start;
    while (pos_ < end) {
      pos_ = skip_plain_json_words(text_, pos_, end);
      if (pos_ == end) break;
      const auto c = static_cast<unsigned char>(text_[pos_]);
      if (c == '\\') {
        out.append(text_, run, pos_ - run);
        if (!read_escape(out, end)) return false;
        run = pos_;
      } else if (c < 0x20 || c == '"') {
        return false;
      } else {
        ++pos_;
      }
    }
    out.append(text_, run, end - run);
    pos_ = end + 1;
    return true;
  }

  // At a backslash inside a literal that ends at `end`.
  bool read_escape(std::string& out, std::size_t end) {
    if (pos_ + 1 >= end) return false;
    const char kind = text_[pos_ + 1];
    pos_ += 2;
    switch (kind) {
      case '"':
      case '\\':
      case '/':
        out += kind;
        return true;
      case 'b':
        out += '\b';
        return true;
      case 'f':
        out += '\f';
        return true;
      case 'n':
        out += '\n';
        return true;
      case 'r':
        out += '\r';
        return true;
      case 't':
        out += '\t';
        return true;
      case 'u':
        break;
      default:
        return false;
    }
    char32_t unit = 0;
    if (!read_hex4(unit, end)) return false;
    if (unit >= 0xDC00 && unit <= 0xDFFF) return false;  // lone low surrogate
    if (unit >= 0xD800 && unit <= 0xDBFF) {
      char32_t low = 0;
      if (pos_ + 2 > end || text_[pos_] != '\\' || text_[pos_ + 1] != 'u') return false;
      pos_ += 2;
      if (!read_hex4(low, end) || low < 0xDC00 || low > 0xDFFF) return false;
      unit = 0x10000 + ((unit - 0xD800) << 10) + (low - 0xDC00);
    }
    append_utf8(out, unit);
    return true;
  }

  bool read_hex4(char32_t& out, std::size_t end) {
    if (pos_ + 4 > end) return false;
    out = 0;
    for (int i = 0; i < 4; ++i) {
      const int value = hex_digit(text_[pos_ + i]);
      if (value < 0) return false;
      out = out * 16 + static_cast<char32_t>(value);
    }
    pos_ += 4;
    return true;
  }

  std::string_view text_;
  std::size_t pos_ = 0;
};

}  // namespace

std::optional<JsonValue> read_json_fast(std::string_view text) { return FastReader(text).read(); }

}  // namespace velmor
