#pragma once

#include <optional>
#include <string>

namespace velmor {

// The user's first preferred user-interface language as a tag: the first
// entry of LANGUAGE (colon-separated), else LC_ALL, else LC_MESSAGES, else
// LANG. "C", "POSIX" and empty values count as no language. The tag is
// handed on as it stands ("de_DE.UTF-8"); nothing when none is set.
std::optional<std::string> preferred_ui_language();

}  // namespace velmor
