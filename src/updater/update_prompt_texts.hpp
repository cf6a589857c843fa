#pragma once

#include <optional>
#include <string_view>

namespace velmor {

// The restart prompt's texts in one language.
struct UpdatePromptTexts {
  std::string_view prompt_title;
  std::string_view prompt_message;  // holds "{version}" once
  std::string_view restart_label;
  std::string_view later_label;
};

// Picks the texts by the primary part of a language tag (before the first
// '-' or '_'): "de", "es", "fr", "pt"; English otherwise.
UpdatePromptTexts update_ready_texts(std::optional<std::string_view> language_tag);

}  // namespace velmor
