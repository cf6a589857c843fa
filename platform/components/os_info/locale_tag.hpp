#pragma once

// The user's preferred language as a BCP 47 tag, from the POSIX locale variables.

#include <optional>
#include <string>
#include <string_view>

namespace velmor {

// "de_DE.UTF-8" -> "de-DE", "pt_BR@euro" -> "pt-BR", "en" -> "en". Codeset and
// modifier are dropped. None for "C", "POSIX", empty and malformed texts.
std::optional<std::string> locale_tag_from_posix(std::string_view locale);

// The preferred user-interface language (the one the updater's prompt
// follows), converted as above.
std::optional<std::string> preferred_locale_tag();

}  // namespace velmor
