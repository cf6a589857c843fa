/*
 * Parses, prints and orders semantic versions: major.minor.patch with optional "-pre-release" and
 * "+build" parts. Parsing splits at the first "+", then at the first "-" before it, requires
 * exactly three numbers in the core, and reports each failure through version_error, which quotes
 * the whole input with control bytes escaped. Ordering compares the three numbers, then the
 * pre-release identifiers, then the build identifiers.
 */
#include "platform/semver/semantic_version.hpp"

#include <algorithm>
#include <cstdio>

#include "platform/core/ascii.hpp"

namespace velmor {

namespace {

bool is_identifier_char(char c) { return is_ascii_alphanumeric(c) || c == '-'; }

bool is_numeric(std::string_view s) {
  return !s.empty() && std::all_of(s.begin(), s.end(), [](char c) { return is_ascii_digit(c); });
}

// The input as it appears in messages: quoted, control bytes escaped.
std::string quoted(std::string_view text) {
  std::string out = "\"";
  for (unsigned char c : text) {
    // Bytes below 0x20 and DEL become "\xNN", a tab as "\x09"; bytes from 0x80 up are copied as
    // they are.
    if (c < 0x20 || c == 0x7F) {
      char buf[5];
      std::snprintf(buf, sizeof buf, "\\x%02X", c);
      out += buf;
    } else {
      out += static_cast<char>(c);
    }
  }
  return out + "\"";
}

ErrorValue version_error(std::string_view text, std::string_view reason) {
  return ErrorValue("invalid semantic version " + quoted(text) + ": " + std::string(reason));
}

// One of major, minor, patch; `name` says which for the message.
Result<std::uint64_t> parse_number(std::string_view whole, std::string_view part,
                                   std::string_view name) {
  if (part.empty()) return version_error(whole, std::string(name) + " version is empty");
  if (!is_numeric(part)) {
    return version_error(whole,
                         std::string(name) + " version " + quoted(part) + " is not a number");
  }
  // A lone "0" passes; "01" is refused.
  if (part.size() > 1 && part[0] == '0') {
    return version_error(whole, std::string(name) + " version has a leading zero");
  }
  std::uint64_t value = 0;
  for (char c : part) {
    const std::uint64_t digit = static_cast<std::uint64_t>(c - '0');
    // Checked before multiplying: "18446744073709551615" fits exactly, while
    // "18446744073709551616" fails at the last digit, since 1844674407370955161 exceeds
    // (UINT64_MAX - 6) / 10 = 1844674407370955160.
    if (value > (UINT64_MAX - digit) / 10) {
      return version_error(whole, std::string(name) + " version is too large");
    }
    value = value * 10 + digit;
  }
  return value;
}

// Dot-separated identifiers of the pre-release (`leading_zeros_allowed` false)
// or build part.
Result<std::vector<std::string>> parse_identifiers(std::string_view whole, std::string_view part,
                                                   std::string_view name,
                                                   bool leading_zeros_allowed) {
  std::vector<std::string> identifiers;
  std::size_t start = 0;
  while (true) {
    const std::size_t dot = part.find('.', start);
    const std::string_view id =
        part.substr(start, dot == std::string_view::npos ? std::string_view::npos : dot - start);
    // An empty part or a leading, trailing or doubled dot gives an empty identifier, as in
    // "1.0.0-" or "1.0.0-a..b".
    if (id.empty()) return version_error(whole, std::string(name) + " has an empty identifier");
    if (!std::all_of(id.begin(), id.end(), is_identifier_char)) {
      return version_error(
          whole, std::string(name) + " identifier " + quoted(id) + " may only hold [0-9A-Za-z-]");
    }
    // Only all-digit identifiers are checked, so "0a" passes in a pre-release while "01" fails.
    if (!leading_zeros_allowed && is_numeric(id) && id.size() > 1 && id[0] == '0') {
      return version_error(whole,
                           std::string(name) + " identifier " + quoted(id) + " has a leading zero");
    }
    identifiers.emplace_back(id);
    if (dot == std::string_view::npos) break;
    start = dot + 1;
  }
  return identifiers;
}

// Numeric identifiers of any length compared as numbers; equal values
// (possible with leading zeros in build identifiers) fall back to the text.
int compare_numeric(std::string_view a, std::string_view b) {
  // Leading zeros are stripped so "007" and "7" compare by value; all zeros leave an empty view.
  const auto strip = [](std::string_view s) {
    const std::size_t first = s.find_first_not_of('0');
    return first == std::string_view::npos ? std::string_view{} : s.substr(first);
  };
  const std::string_view na = strip(a);
  const std::string_view nb = strip(b);
  // More significant digits means larger, so identifiers too long for 64 bits still order
  // correctly: "10" beats "9".
  if (na.size() != nb.size()) return na.size() < nb.size() ? -1 : 1;
  if (const int c = na.compare(nb); c != 0) return c < 0 ? -1 : 1;
  // Equal values with different texts: fewer leading zeros sorts first, "7" before "007".
  if (a.size() != b.size()) return a.size() < b.size() ? -1 : 1;
  return 0;
}

int compare_identifiers(const std::vector<std::string>& a, const std::vector<std::string>& b) {
  const std::size_t n = std::min(a.size(), b.size());
  for (std::size_t i = 0; i < n; ++i) {
    const bool a_num = is_numeric(a[i]);
    const bool b_num = is_numeric(b[i]);
    int c = 0;
    if (a_num && b_num) {
      c = compare_numeric(a[i], b[i]);
    } else if (a_num != b_num) {
      // A numeric identifier sorts before an alphanumeric one.
      c = a_num ? -1 : 1;
    } else {
      // Alphanumeric identifiers compare as bytes, so "Beta" sorts before "alpha".
      const int raw = a[i].compare(b[i]);
      c = raw < 0 ? -1 : (raw > 0 ? 1 : 0);
    }
    if (c != 0) return c;
  }
  // When one list is a prefix of the other, the shorter sorts first: "alpha" before "alpha.1".
  if (a.size() != b.size()) return a.size() < b.size() ? -1 : 1;
  return 0;
}

int compare_numbers(std::uint64_t a, std::uint64_t b) { return a < b ? -1 : (a > b ? 1 : 0); }

}  // namespace

Result<SemanticVersion> parse_version(std::string_view text) {
  if (text.empty()) return version_error(text, "the text is empty");

  std::string_view core = text;
  std::string_view pre_release;
  std::string_view build;
  bool has_pre_release = false;
  bool has_build = false;
  // The build is cut off first, so the "-" in "1.0.0+build-5" is not taken for a pre-release.
  if (const std::size_t plus = core.find('+'); plus != std::string_view::npos) {
    build = core.substr(plus + 1);
    core = core.substr(0, plus);
    has_build = true;
  }
  if (const std::size_t dash = core.find('-'); dash != std::string_view::npos) {
    pre_release = core.substr(dash + 1);
    core = core.substr(0, dash);
    has_pre_release = true;
  }

  const std::size_t dot1 = core.find('.');
  const std::size_t dot2 = dot1 == std::string_view::npos ? dot1 : core.find('.', dot1 + 1);
  if (dot2 == std::string_view::npos) {
    return version_error(text, "expected major.minor.patch");
  }
  if (core.find('.', dot2 + 1) != std::string_view::npos) {
    return version_error(text, "expected major.minor.patch, found more than three numbers");
  }

  SemanticVersion version;
  auto major = parse_number(text, core.substr(0, dot1), "major");
  if (!major) return major.error();
  auto minor = parse_number(text, core.substr(dot1 + 1, dot2 - dot1 - 1), "minor");
  if (!minor) return minor.error();
  auto patch = parse_number(text, core.substr(dot2 + 1), "patch");
  if (!patch) return patch.error();
  version.major = *major;
  version.minor = *minor;
  version.patch = *patch;

  if (has_pre_release) {
    auto ids = parse_identifiers(text, pre_release, "pre-release", false);
    if (!ids) return ids.error();
    version.pre_release = std::move(*ids);
  }
  if (has_build) {
    auto ids = parse_identifiers(text, build, "build metadata", true);
    if (!ids) return ids.error();
    version.build = std::move(*ids);
  }
  return version;
}

std::string to_string(const SemanticVersion& version) {
  std::string out = std::to_string(version.major) + "." + std::to_string(version.minor) + "." +
                    std::to_string(version.patch);
  const auto append = [&out](char lead, const std::vector<std::string>& ids) {
    for (std::size_t i = 0; i < ids.size(); ++i) {
      // The first identifier is led by "-" or "+", the rest by dots; an empty list adds nothing.
      out += i == 0 ? lead : '.';
      out += ids[i];
    }
  };
  append('-', version.pre_release);
  append('+', version.build);
  return out;
}

int compare_versions(const SemanticVersion& a, const SemanticVersion& b) {
  if (const int c = compare_numbers(a.major, b.major)) return c;
  if (const int c = compare_numbers(a.minor, b.minor)) return c;
  if (const int c = compare_numbers(a.patch, b.patch)) return c;
  // A version without pre-release sorts after one with it: 1.0.0 after 1.0.0-rc.1.
  if (a.pre_release.empty() != b.pre_release.empty()) return a.pre_release.empty() ? 1 : -1;
  if (const int c = compare_identifiers(a.pre_release, b.pre_release)) return c;
  // For builds the order is reversed: 1.0.0 sorts before 1.0.0+5.
  if (a.build.empty() != b.build.empty()) return a.build.empty() ? -1 : 1;
  return compare_identifiers(a.build, b.build);
}

}  // namespace velmor
