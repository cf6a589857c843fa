/*
 * Picks the first usable language from the environment: the first colon-separated entry of
 * LANGUAGE, then LC_ALL, LC_MESSAGES and LANG in turn; unset, empty, "C" and "POSIX" values are
 * passed over.
 */
#include "platform/locale/preferred_ui_language.hpp"

#include <cstdlib>
#include <string_view>

namespace velmor {
namespace {

std::optional<std::string> usable(std::string_view value) {
  if (value.empty() || value == "C" || value == "POSIX") return std::nullopt;
  return std::string(value);
}

std::string_view variable(const char* name) {
  const char* value = std::getenv(name);
  return value == nullptr ? std::string_view() : std::string_view(value);
}

}  // namespace

std::optional<std::string> preferred_ui_language() {
  const std::string_view languages = variable("LANGUAGE");
  // With no colon, find gives npos and substr keeps the whole value; "de:fr" yields "de".
  if (auto first = usable(languages.substr(0, languages.find(':')))) return first;
  for (const char* name : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
    if (auto tag = usable(variable(name))) return tag;
  }
  return std::nullopt;
}

}  // namespace velmor
