// The host parser: IPv6, opaque hosts, domains and IPv4 addresses.

#include <array>
#include <vector>

#include "platform/url/code_points.hpp"
#include "platform/url/url.hpp"

namespace velmor {

namespace {

using Ipv6Address = std::array<std::uint16_t, 8>;

ErrorValue host_error(const char* validation_error) { return ErrorValue(validation_error); }

// Splits at every delimiter and keeps empty parts; for example, "1..2." gives {"1", "", "2", ""},
// and an empty input gives one empty part, so callers can always use back().
std::vector<std::string_view> strictly_split(std::string_view input, char delimiter) {
  std::vector<std::string_view> parts;
  std::size_t start = 0;
  for (;;) {
    const std::size_t end = input.find(delimiter, start);
    if (end == std::string_view::npos) {
      parts.push_back(input.substr(start));
      return parts;
    }
    parts.push_back(input.substr(start, end - start));
    start = end + 1;
  }
}

// IPv4 number parser: the value (saturated above 2^32) and whether it was not decimal.
struct Ipv4Number {
  // Capped at 2^33, which is above any valid part, so a long digit run cannot overflow and still
  // fails the range checks.
  std::uint64_t value = 0;
  // Set for the hex and leading-zero octal forms; the callers in this file read only value.
  bool validation_error = false;
};

std::optional<Ipv4Number> parse_ipv4_number(std::string_view input) {
  if (input.empty()) return std::nullopt;
  Ipv4Number result;
  unsigned radix = 10;
  // A 0x or 0X prefix selects hex; for example, 0x7f gives 127.
  if (input.size() >= 2 && (input.substr(0, 2) == "0x" || input.substr(0, 2) == "0X")) {
    result.validation_error = true;
    input.remove_prefix(2);
    radix = 16;
  } else if (input.size() >= 2 && input[0] == '0') {
    result.validation_error = true;
    input.remove_prefix(1);
    radix = 8;
  }
  // A bare prefix such as 0x counts as zero.
  if (input.empty()) return result;
  constexpr std::uint64_t kSaturated = std::uint64_t{1} << 33;
  for (const char c : input) {
    const bool is_digit = radix == 16   ? is_ascii_hex_digit(c)
                          : radix == 10 ? is_ascii_digit(c)
                                        : (c >= '0' && c <= '7');
    if (!is_digit) return std::nullopt;
    // hex_value also maps the decimal and octal digits, which were checked against the radix just
    // above.
    result.value = result.value * radix + static_cast<unsigned>(hex_value(c));
    if (result.value > kSaturated) result.value = kSaturated;
  }
  return result;
}

bool ends_in_a_number(std::string_view input) {
  std::vector<std::string_view> parts = strictly_split(input, '.');
  if (parts.back().empty()) {
    // An empty host is not a number.
    if (parts.size() == 1) return false;
    parts.pop_back();
  }
  const std::string_view last = parts.back();
  if (!last.empty() && last.find_first_not_of("0123456789") == std::string_view::npos) return true;
  return parse_ipv4_number(last).has_value();
}

Result<std::uint32_t> parse_ipv4(std::string_view input) {
  std::vector<std::string_view> parts = strictly_split(input, '.');
  if (parts.back().empty() && parts.size() > 1) parts.pop_back();
  if (parts.size() > 4) return host_error("IPv4-too-many-parts");
  std::vector<std::uint64_t> numbers;
  for (const std::string_view part : parts) {
    const std::optional<Ipv4Number> result = parse_ipv4_number(part);
    if (!result) return host_error("IPv4-non-numeric-part");
    numbers.push_back(result->value);
  }
  for (std::size_t i = 0; i + 1 < numbers.size(); ++i) {
    if (numbers[i] > 255) return host_error("IPv4-out-of-range-part");
  }
  // The last number fills all the bytes that remain: with n numbers it must be below 256^(5-n), so
  // 1.2.65535 is valid with two bytes left, while 1.2.65536 is not.
  if (numbers.back() >= (std::uint64_t{1} << (8 * (5 - numbers.size())))) {
    return host_error("IPv4-out-of-range-part");
  }
  std::uint64_t ipv4 = numbers.back();
  for (std::size_t counter = 0; counter + 1 < numbers.size(); ++counter) {
    // Earlier numbers take the high bytes in turn; for example, 1.2.65535 gives 0x0102FFFF, which
    // prints as 1.2.255.255.
    ipv4 += numbers[counter] << (8 * (3 - counter));
  }
  return static_cast<std::uint32_t>(ipv4);
}

std::string serialize_ipv4(std::uint32_t address) {
  std::string output;
  for (int shift = 24; shift >= 0; shift -= 8) {
    output += std::to_string((address >> shift) & 0xFF);
    if (shift != 0) output.push_back('.');
  }
  return output;
}

// Parses the text inside the brackets into eight 16-bit pieces. It records where :: appeared and
// afterwards moves the pieces that follow it to the end; a dotted IPv4 tail fills two pieces.
Result<Ipv6Address> parse_ipv6(std::string_view input) {
  Ipv6Address address{};
  std::size_t piece_index = 0;
  std::optional<std::size_t> compress;
  std::size_t pointer = 0;
  // c is the code point at pointer, 0 standing for EOF (U+0000 is invalid here anyway).
  const auto c = [&]() -> char { return pointer < input.size() ? input[pointer] : '\0'; };
  const auto remaining_starts_with = [&](char expected) {
    return pointer + 1 < input.size() && input[pointer + 1] == expected;
  };
  const auto at_eof = [&]() { return pointer >= input.size(); };

  // A leading colon must begin ::, and after both colons are skipped the compression index is 1.
  if (c() == ':') {
    if (!remaining_starts_with(':')) return host_error("IPv6-invalid-compression");
    pointer += 2;
    compress = ++piece_index;
  }
  while (!at_eof()) {
    if (piece_index == 8) return host_error("IPv6-too-many-pieces");
    // This point is reached only right after a ':' separator was consumed, so this colon is the
    // second one of a ::.
    if (c() == ':') {
      if (compress) return host_error("IPv6-multiple-compression");
      ++pointer;
      compress = ++piece_index;
      continue;
    }
    unsigned value = 0;
    std::size_t length = 0;
    // A piece takes at most four hex digits, and a fifth digit then fails as an invalid code point
    // below.
    while (length < 4 && !at_eof() && is_ascii_hex_digit(c())) {
      value = value * 0x10 + static_cast<unsigned>(hex_value(c()));
      ++pointer;
      ++length;
    }
    // A dot after the digits means they began a dotted IPv4 tail, so the pointer rewinds and they
    // are read again as decimal.
    if (c() == '.' && !at_eof()) {
      if (length == 0) return host_error("IPv4-in-IPv6-invalid-code-point");
      pointer -= length;
      // The tail needs two pieces, so it must begin at piece 6 or earlier.
      if (piece_index > 6) return host_error("IPv4-in-IPv6-too-many-pieces");
      int numbers_seen = 0;
      while (!at_eof()) {
        std::optional<unsigned> ipv4_piece;
        if (numbers_seen > 0) {
          if (c() == '.' && numbers_seen < 4) {
            ++pointer;
          } else {
            return host_error("IPv4-in-IPv6-invalid-code-point");
          }
        }
        if (at_eof() || !is_ascii_digit(c())) return host_error("IPv4-in-IPv6-invalid-code-point");
        while (!at_eof() && is_ascii_digit(c())) {
          const auto number = static_cast<unsigned>(c() - '0');
          if (!ipv4_piece) {
            ipv4_piece = number;
          } else if (*ipv4_piece == 0) {
            return host_error("IPv4-in-IPv6-invalid-code-point");
          } else {
            ipv4_piece = *ipv4_piece * 10 + number;
          }
          if (*ipv4_piece > 255) return host_error("IPv4-in-IPv6-out-of-range-part");
          ++pointer;
        }
        address[piece_index] =
            static_cast<std::uint16_t>(address[piece_index] * 0x100 + *ipv4_piece);
        ++numbers_seen;
        if (numbers_seen == 2 || numbers_seen == 4) ++piece_index;
      }
      if (numbers_seen != 4) return host_error("IPv4-in-IPv6-too-few-parts");
      // The IPv4 tail must end the address.
      break;
    }
    if (!at_eof() && c() == ':') {
      ++pointer;
      // A trailing single colon, as in 1:, fails.
      if (at_eof()) return host_error("IPv6-invalid-code-point");
    } else if (!at_eof()) {
      return host_error("IPv6-invalid-code-point");
    }
    address[piece_index] = static_cast<std::uint16_t>(value);
    ++piece_index;
  }
  if (compress) {
    // Moves the pieces parsed after :: to the end, last one first. For 1::2 the pieces are
    // [1,0,2,0,...] with compress 2 and piece_index 3, so one swap puts the 2 into piece 7.
    std::size_t swaps = piece_index - *compress;
    piece_index = 7;
    while (piece_index != 0 && swaps > 0) {
      std::swap(address[piece_index], address[*compress + swaps - 1]);
      --piece_index;
      --swaps;
    }
  } else if (piece_index != 8) {
    return host_error("IPv6-too-few-pieces");
  }
  return address;
}

// Finds the start of the longest run of zero pieces, counting only runs longer than one piece; on
// a tie the first run wins. For example, 1:0:0:2:0:0:0:3 gives index 4.
std::optional<std::size_t> ipv6_compressed_piece_index(const Ipv6Address& address) {
  std::optional<std::size_t> longest_index;
  std::size_t longest_size = 1;
  std::optional<std::size_t> found_index;
  std::size_t found_size = 0;
  for (std::size_t piece_index = 0; piece_index < address.size(); ++piece_index) {
    if (address[piece_index] != 0) {
      if (found_size > longest_size) {
        longest_index = found_index;
        longest_size = found_size;
      }
      found_index.reset();
      found_size = 0;
    } else {
      if (!found_index) found_index = piece_index;
      ++found_size;
    }
  }
  if (found_size > longest_size) return found_index;
  return longest_index;
}

std::string serialize_ipv6(const Ipv6Address& address) {
  static constexpr char kHex[] = "0123456789abcdef";
  std::string output;
  const std::optional<std::size_t> compress = ipv6_compressed_piece_index(address);
  // ignore0 skips the remaining zeros of the compressed run once its colons are written.
  bool ignore0 = false;
  for (std::size_t piece_index = 0; piece_index < address.size(); ++piece_index) {
    if (ignore0 && address[piece_index] == 0) continue;
    ignore0 = false;
    if (compress == piece_index) {
      // At index 0, both colons are written here; otherwise the previous piece already wrote one,
      // and this one completes the ::. For example, the pieces 1,0,0,0,0,0,0,1 print as 1::1.
      output += piece_index == 0 ? "::" : ":";
      ignore0 = true;
      continue;
    }
    const unsigned piece = address[piece_index];
    bool leading = true;
    for (int shift = 12; shift >= 0; shift -= 4) {
      const unsigned digit = (piece >> shift) & 0xF;
      // Leading zero digits are dropped, but the last digit always prints, so 0x0000 prints as 0
      // and 0x00ab as ab.
      if (leading && digit == 0 && shift != 0) continue;
      leading = false;
      output.push_back(kHex[digit]);
    }
    if (piece_index != 7) output.push_back(':');
  }
  return output;
}

Result<std::string> parse_opaque_host(std::string_view input) {
  // An opaque host is kept as given, apart from percent-encoding the code points in the C0-control
  // set; a forbidden host code point fails the whole host.
  const std::u32string code_points = decode_utf8(input);
  std::string output;
  for (const char32_t c : code_points) {
    if (url_detail::is_forbidden_host_code_point(c)) return host_error("host-invalid-code-point");
    url_detail::append_percent_encoded(output, c, PercentEncodeSet::c0_control);
  }
  return output;
}

}  // namespace

Result<std::string> parse_host(std::string_view input, bool is_opaque) {
  // A bracketed host is parsed as IPv6 whether or not the host is opaque, and it is serialized
  // again in compressed lowercase form.
  if (!input.empty() && input.front() == '[') {
    // The size check catches a lone "[".
    if (input.size() < 2 || input.back() != ']') return host_error("IPv6-unclosed");
    Result<Ipv6Address> address = parse_ipv6(input.substr(1, input.size() - 2));
    if (!address) return address.error();
    return "[" + serialize_ipv6(*address) + "]";
  }
  if (is_opaque) return parse_opaque_host(input);
  if (input.empty()) return host_error("host-missing");

  // A domain that is not valid UTF-8 once percent-decoded holds U+FFFD, which ToASCII rejects.
  const std::string domain = percent_decode(input);
  if (!is_valid_utf8(domain)) return host_error("domain-to-ASCII");
  Result<std::string> ascii_domain = domain_to_ascii(domain, false);
  if (!ascii_domain) return ascii_domain;
  if (ends_in_a_number(*ascii_domain)) {
    Result<std::uint32_t> ipv4 = parse_ipv4(*ascii_domain);
    if (!ipv4) return ipv4.error();
    return serialize_ipv4(*ipv4);
  }
  return ascii_domain;
}

}  // namespace velmor
