/*
 * Reads an update endpoint's JSON answer into a ReleaseDescription and picks the platform entry to
 * download. read_release_description checks the version, the optional notes and pub_date, then
 * takes either the "platforms" map or the top-level url and signature. choose_platform later uses
 * whichever of the two was filled, trying candidate keys in order. Each failure returns an error
 * that names the field instead of a partial result.
 */
#include "platform/updater/release_description.hpp"

#include "platform/core/ascii.hpp"
#include "platform/http/url_redaction.hpp"
#include "platform/url/url.hpp"

namespace velmor {
namespace {

// An absent member and a JSON null both give an empty optional; only a non-string value is an
// error.
Result<std::optional<std::string>> optional_string(const JsonValue& object, std::string_view key) {
  const JsonValue* member = json_member(object, key);
  if (member == nullptr || member->is_null()) return std::optional<std::string>();
  if (!member->is_string()) {
    return ErrorValue(std::string("invalid type for `").append(key).append("`: expected a string"));
  }
  return std::optional<std::string>(member->get<std::string>());
}

// Returns the text of the parsed address rather than the input, so a string the URL parser rejects
// fails the whole entry.
Result<std::string> absolute_url(const std::string& text) {
  // The message quotes the address: never with a password or a signed query.
  auto url = parse_url_showing(text, url_without_secrets(text));
  if (!url) return url.error();
  return std::string(url_text(*url));
}

Result<ReleasePlatform> read_platform(const JsonValue& entry, std::string_view key) {
  if (!entry.is_object()) {
    return ErrorValue(
        std::string("invalid type for platform `").append(key).append("`: expected an object"));
  }
  // Both fields are required and checked before the address is parsed, so a missing signature is
  // reported even when the url is also malformed.
  auto url = optional_string(entry, "url");
  if (!url) return url.error();
  if (!*url)
    return ErrorValue(std::string("missing field `url` in platform `").append(key).append("`"));
  auto signature = optional_string(entry, "signature");
  if (!signature) return signature.error();
  if (!*signature)
    return ErrorValue(
        std::string("missing field `signature` in platform `").append(key).append("`"));
  auto absolute = absolute_url(**url);
  if (!absolute) return absolute.error();
  return ReleasePlatform{std::move(*absolute), std::move(**signature)};
}

// Reads exactly `count` ASCII digits starting at `at` into `value`, failing on a short string or
// on any non-digit. At most four digits are read, so `value` stays below 10000.
bool digits(std::string_view text, std::size_t at, std::size_t count, int& value) {
  if (at + count > text.size()) return false;
  value = 0;
  for (std::size_t i = at; i < at + count; ++i) {
    if (!is_ascii_digit(text[i])) return false;
    value = value * 10 + (text[i] - '0');
  }
  return true;
}

int days_in_month(int year, int month) {
  static constexpr int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  // A year divisible by 100 but not by 400 gets a 28-day February. `month` must be 1 to 12, which
  // the caller checks first.
  const bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
  return month == 2 && leap ? 29 : kDays[month - 1];
}

}  // namespace

Status check_rfc3339(std::string_view text) {
  const ErrorValue invalid("input is not a valid RFC 3339 date-time");
  int year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0;
  // The digits helper checks bounds itself, so the year is read before the length test. The first
  // 19 characters are the date, a separator ('T', 't' or a space) and the time.
  if (!digits(text, 0, 4, year) || text.size() < 19 || text[4] != '-' ||
      !digits(text, 5, 2, month) || text[7] != '-' || !digits(text, 8, 2, day) ||
      (text[10] != 'T' && text[10] != 't' && text[10] != ' ') || !digits(text, 11, 2, hour) ||
      text[13] != ':' || !digits(text, 14, 2, minute) || text[16] != ':' ||
      !digits(text, 17, 2, second)) {
    return invalid;
  }
  // A second of 60 is accepted for a leap second.
  if (month < 1 || month > 12 || day < 1 || day > days_in_month(year, month) || hour > 23 ||
      minute > 59 || second > 60) {
    return ErrorValue("a component of the RFC 3339 date-time is out of range");
  }
  std::size_t at = 19;
  // An optional fraction needs at least one digit after the dot; any number of digits is accepted.
  if (at < text.size() && text[at] == '.') {
    const std::size_t start = ++at;
    while (at < text.size() && is_ascii_digit(text[at])) ++at;
    if (at == start) return invalid;
  }
  // 'Z' must end the text; otherwise exactly six characters "+hh:mm" or "-hh:mm" must remain. With
  // ".5" after the 19-character time, the offset starts at 21 and the text must be 27 long.
  if (at < text.size() && (text[at] == 'Z' || text[at] == 'z'))
    return at + 1 == text.size() ? Status() : invalid;
  int offset_hour = 0, offset_minute = 0;
  if (at + 6 != text.size() || (text[at] != '+' && text[at] != '-') ||
      !digits(text, at + 1, 2, offset_hour) || text[at + 3] != ':' ||
      !digits(text, at + 4, 2, offset_minute)) {
    return invalid;
  }
  if (offset_hour > 23 || offset_minute > 59)
    return ErrorValue("a component of the RFC 3339 date-time is out of range");
  return {};
}

Result<ReleaseDescription> read_release_description(const JsonValue& json) {
  if (!json.is_object())
    return ErrorValue("invalid type: expected the release description to be a JSON object");
  ReleaseDescription release;

  const JsonValue* version = json_member(json, "version");
  // "name" is read only when "version" is absent; a "version" that is present but not a string is
  // not replaced by "name".
  if (version == nullptr) version = json_member(json, "name");
  if (version == nullptr) return ErrorValue("missing field `version`");
  if (!version->is_string()) return ErrorValue("invalid type for `version`: expected a string");
  std::string_view version_text = version->get_ref<const std::string&>();
  while (version_text.starts_with('v')) version_text.remove_prefix(1);
  auto parsed = parse_version(version_text);
  if (!parsed) return parsed.error();
  release.version = std::move(*parsed);

  auto notes = optional_string(json, "notes");
  if (!notes) return notes.error();
  release.notes = std::move(*notes);

  auto pub_date = optional_string(json, "pub_date");
  if (!pub_date) return pub_date.error();
  if (*pub_date) {
    if (Status valid = check_rfc3339(**pub_date); !valid) {
      return ErrorValue("invalid value for `pub_date`: " + valid.error().message());
    }
  }
  release.pub_date = std::move(*pub_date);

  if (const JsonValue* platforms = json_member(json, "platforms");
      platforms != nullptr && !platforms->is_null()) {
    if (!platforms->is_object())
      return ErrorValue("invalid type for `platforms`: expected an object");
    // The map is created even for an empty "platforms" object; choose_platform then finds no key
    // and fails.
    release.platforms.emplace();
    for (const auto& [key, entry] : platforms->items()) {
      auto platform = read_platform(entry, key);
      if (!platform) return platform.error();
      release.platforms->emplace(key, std::move(*platform));
    }
    // With a "platforms" object the top-level url and signature are never read, and fallback keeps
    // its default value.
    return release;
  }

  // Without platforms, both top-level fields are required and become the fallback entry.
  auto url = optional_string(json, "url");
  if (!url) return url.error();
  if (!*url) return ErrorValue("the `url` field was not set on the updater response");
  auto signature = optional_string(json, "signature");
  if (!signature) return signature.error();
  if (!*signature) return ErrorValue("the `signature` field was not set on the updater response");
  auto absolute = absolute_url(**url);
  if (!absolute) return absolute.error();
  release.fallback = ReleasePlatform{std::move(*absolute), std::move(**signature)};
  return release;
}

Result<ReleasePlatform> choose_platform(const ReleaseDescription& release,
                                        const std::vector<std::string>& candidate_keys) {
  // Without a platforms map the fallback is returned, whatever the candidate keys.
  if (!release.platforms) return release.fallback;
  for (const std::string& key : candidate_keys) {
    if (auto found = release.platforms->find(key); found != release.platforms->end())
      return found->second;
  }
  // The error lists every key tried, for example "[windows-x86_64-nsis, windows-x86_64]".
  std::string listed;
  for (const std::string& key : candidate_keys) {
    if (!listed.empty()) listed += ", ";
    listed += key;
  }
  return ErrorValue("None of the fallback platforms `[" + listed +
                    "]` were found in the response `platforms` object");
}

}  // namespace velmor
