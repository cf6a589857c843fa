#include "platform/core/printable_line.hpp"

#include <unistd.h>

#include <cerrno>

#include "platform/core/utf8.hpp"

namespace velmor {

namespace {

constexpr char kHexDigits[] = "0123456789abcdef";

void append_byte_escape(std::string& out, unsigned char byte) {
  out += "\\x";
  out += kHexDigits[byte >> 4];
  out += kHexDigits[byte & 0x0F];
}

void append_code_point_escape(std::string& out, char32_t c) {
  out += "\\u{";
  int shift = 20;
  while (shift > 0 && (c >> shift) == 0) shift -= 4;
  for (; shift >= 0; shift -= 4) out += kHexDigits[(c >> shift) & 0x0F];
  out += '}';
}

}  // namespace

std::string printable_line(std::string_view text) {
  std::string line;
  line.reserve(text.size());
  for (std::size_t pos = 0; pos < text.size();) {
    Utf8Step step = decode_utf8_step(text, pos);
    char32_t c = step.code_point;
    if (!step.valid) {
      // An invalid step escapes each byte of its ill-formed prefix, so a truncated E2 82 at the
      // end of the text gives \xe2\x82.
      for (std::size_t i = 0; i < step.length; ++i)
        append_byte_escape(line, static_cast<unsigned char>(text[pos + i]));
    } else if (c < 0x20 || c == 0x7F) {
      append_byte_escape(line, static_cast<unsigned char>(c));
    } else if ((c >= 0x80 && c <= 0x9F) || c == 0x2028 || c == 0x2029) {
      append_code_point_escape(line, c);
    } else {
      line.append(text.substr(pos, step.length));
    }
    pos += step.length;
  }
  return line;
}

void print_error_line(std::string_view text) {
  std::string line = printable_line(text);
  line.push_back('\n');
  std::string_view rest = line;
  while (!rest.empty()) {
    ssize_t written = ::write(STDERR_FILENO, rest.data(), rest.size());
    if (written < 0) {
      if (errno == EINTR) continue;
      return;
    }
    rest.remove_prefix(static_cast<std::size_t>(written));
  }
}

}  // namespace velmor
