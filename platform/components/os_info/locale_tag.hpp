#pragma once

// The user's preferred language as a BCP 47 tag, from the POSIX locale variables.

#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace velmor {

// Looks an environment variable up; null when unset.
using EnvironmentLookup = std::function<const char*(const char*)>;

// "de_DE.UTF-8" -> "de-DE", "pt_BR@euro" -> "pt-BR", "en" -> "en". Codeset and
// modifier are dropped. None for "C", "POSIX", empty and malformed texts.
std::optional<std::string> locale_tag_from_posix(std::string_view locale);

// The first of LANGUAGE (its first colon-separated entry), LC_ALL,
// LC_MESSAGES and LANG that is set and neither empty nor "C" or "POSIX" (with
// or without codeset), converted as above.
std::optional<std::string> preferred_locale_tag(const EnvironmentLookup& lookup);
std::optional<std::string> preferred_locale_tag();  // from the process environment

}  // namespace velmor
