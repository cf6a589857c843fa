/*
 * Converts POSIX locale names into BCP 47 language tags with a small syntax check, and applies
 * that conversion to the preferred user-interface language. Codeset and modifier are cut off, and
 * the rest is split at the first underscore. Both parts are validated and their case is
 * normalised.
 */
#include "platform/components/os_info/locale_tag.hpp"

#include <algorithm>

#include "platform/locale/preferred_ui_language.hpp"

namespace velmor {

namespace {

bool all_of(std::string_view text, bool (*predicate)(char)) {
  return std::all_of(text.begin(), text.end(), predicate);
}
// ASCII-only tests and case maps, independent of the process's C locale.
bool is_alpha(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
bool is_digit(char c) { return c >= '0' && c <= '9'; }

char lower(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }
char upper(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c; }

bool names_no_language(std::string_view locale) {
  locale = locale.substr(0, locale.find_first_of(".@"));
  // Example: "C.UTF-8" is cut to "C", so it names no language.
  return locale.empty() || locale == "C" || locale == "POSIX";
}

}  // namespace

std::optional<std::string> locale_tag_from_posix(std::string_view locale) {
  // language[_territory][.codeset][@modifier]
  if (names_no_language(locale)) return std::nullopt;
  locale = locale.substr(0, locale.find_first_of(".@"));

  const auto underscore = locale.find('_');
  const std::string_view language = locale.substr(0, underscore);
  const std::string_view region =
      underscore == std::string_view::npos ? std::string_view{} : locale.substr(underscore + 1);

  // Language takes 2-3 or 5-8 letters, since four letters would be a script subtag; region takes 2
  // letters or 3 digits. Example: "es_419" gives "es-419", while "zh_Hans" and "en_" give none.
  const bool language_ok = language.size() >= 2 && language.size() <= 8 && language.size() != 4 &&
                           all_of(language, is_alpha);
  const bool region_ok = underscore == std::string_view::npos ||
                         (region.size() == 2 && all_of(region, is_alpha)) ||
                         (region.size() == 3 && all_of(region, is_digit));
  if (!language_ok || !region_ok) return std::nullopt;

  std::string tag;
  for (char c : language) tag += lower(c);
  if (!region.empty()) {
    tag += '-';
    for (char c : region) tag += upper(c);
  }
  return tag;
}

std::optional<std::string> preferred_locale_tag() {
  const auto language = preferred_ui_language();
  return language ? locale_tag_from_posix(*language) : std::nullopt;
}

}  // namespace velmor
