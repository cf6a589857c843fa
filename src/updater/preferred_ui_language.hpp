#pragma once

#include <optional>
#include <string>

namespace velmor {

// The user's first preferred UI language as a tag: the first entry of
// LANGUAGE, else LC_ALL, LC_MESSAGES, LANG. "C", "POSIX" and empty count as
// none. The tag is handed on as it stands (de_DE.UTF-8).
std::optional<std::string> preferred_ui_language();

}  // namespace velmor
