/*
 * Checks the texts of the update-ready dialog as they are picked by language tag, and the
 * environment lookup that supplies that tag. update_ready_texts is compared with exact strings for
 * four languages and for the no-tag fallback. A table of tags then shows which spellings select a
 * translation and which fall back to English. preferred_ui_language is tested by setting the
 * locale variables one at a time, after the fixture has cleared all four.
 */
#include "src/updater/update_prompt_texts.hpp"

#include <gtest/gtest.h>
#include <stdlib.h>

#include "platform/locale/preferred_ui_language.hpp"

namespace velmor {
namespace {

TEST(UpdatePromptTexts, FiveSetsByteForByte) {
  const UpdatePromptTexts german = update_ready_texts("de");
  EXPECT_EQ(german.prompt_title, "Update bereit");
  // The {version} placeholder is part of the returned text, so the test compares the unfilled
  // template.
  EXPECT_EQ(german.prompt_message, "velmor {version} ist geladen. Jetzt neu starten?");
  EXPECT_EQ(german.restart_label, "Neu starten");
  EXPECT_EQ(german.later_label, "Sp\xC3\xA4ter");

  const UpdatePromptTexts spanish = update_ready_texts("es");
  EXPECT_EQ(spanish.prompt_title, "Actualizaci\xC3\xB3n lista");
  EXPECT_EQ(spanish.prompt_message,
            "velmor {version} ya est\xC3\xA1 descargada. \xC2\xBFReiniciar ahora?");
  EXPECT_EQ(spanish.restart_label, "Reiniciar");
  EXPECT_EQ(spanish.later_label, "M\xC3\xA1s tarde");

  const UpdatePromptTexts french = update_ready_texts("fr");
  EXPECT_EQ(french.prompt_title, "Mise \xC3\xA0 jour pr\xC3\xAAte");
  // The literal is split after each escape because a hex escape keeps taking hex digits, and the
  // next letters 'c' and 'e' would otherwise join the escape.
  EXPECT_EQ(french.prompt_message,
            "velmor {version} est t\xC3\xA9l\xC3\xA9"
            "charg\xC3\xA9"
            "e. Red\xC3\xA9marrer maintenant ?");
  EXPECT_EQ(french.restart_label, "Red\xC3\xA9marrer");
  EXPECT_EQ(french.later_label, "Plus tard");

  const UpdatePromptTexts portuguese = update_ready_texts("pt");
  EXPECT_EQ(portuguese.prompt_title, "Atualiza\xC3\xA7\xC3\xA3o pronta");
  EXPECT_EQ(portuguese.prompt_message,
            "A velmor {version} j\xC3\xA1 foi baixada. Reiniciar agora?");
  EXPECT_EQ(portuguese.restart_label, "Reiniciar");
  EXPECT_EQ(portuguese.later_label, "Mais tarde");

  // No tag at all gives the English set, the same one that unknown tags get below.
  const UpdatePromptTexts english = update_ready_texts(std::nullopt);
  EXPECT_EQ(english.prompt_title, "Update ready");
  EXPECT_EQ(english.prompt_message, "velmor {version} is downloaded. Restart now?");
  EXPECT_EQ(english.restart_label, "Restart");
  EXPECT_EQ(english.later_label, "Later");
}

// Lowercase two-letter tags followed by '-', '_', '.' or the end select a translation. Uppercase,
// three-letter, empty and separator-first tags all fall back to English.
TEST(UpdatePromptTexts, LanguageTagTable) {
  const struct {
    const char* tag;
    const char* title;
  } cases[] = {
      {"de", "Update bereit"},
      {"de-DE", "Update bereit"},
      {"de-AT", "Update bereit"},
      {"de_CH", "Update bereit"},
      {"de_DE.UTF-8", "Update bereit"},
      {"pt-BR", "Atualiza\xC3\xA7\xC3\xA3o pronta"},
      {"pt-PT", "Atualiza\xC3\xA7\xC3\xA3o pronta"},
      {"fr-CA", "Mise \xC3\xA0 jour pr\xC3\xAAte"},
      {"es-419", "Actualizaci\xC3\xB3n lista"},
      {"es_ES.UTF-8", "Actualizaci\xC3\xB3n lista"},
      {"en-US", "Update ready"},
      {"it-IT", "Update ready"},
      {"zh-Hans-CN", "Update ready"},
      {"ja", "Update ready"},
      {"DE-de", "Update ready"},
      {"Fr", "Update ready"},
      {"PT-br", "Update ready"},
      {"deu", "Update ready"},
      {"fra", "Update ready"},
      {"por", "Update ready"},
      {"", "Update ready"},
      {"-de", "Update ready"},
      {"_fr", "Update ready"},
  };
  // Streaming the tag names the failing row, because EXPECT keeps going through the table.
  for (const auto& c : cases) {
    EXPECT_EQ(update_ready_texts(std::string_view(c.tag)).prompt_title, c.title) << c.tag;
  }
}

class PreferredUiLanguage : public ::testing::Test {
 protected:
  void SetUp() override {
    // Each test starts with none of the four variables set. They are cleared, not saved.
    for (const char* name : kNames) unsetenv(name);
  }
  static constexpr const char* kNames[] = {"LANGUAGE", "LC_ALL", "LC_MESSAGES", "LANG"};
};

// Each step sets a variable with higher priority than the last, so the result moves in the order
// LANGUAGE, LC_ALL, LC_MESSAGES, LANG. Only the first colon-separated entry of LANGUAGE is
// returned, so "pt_BR:en" gives "pt_BR".
TEST_F(PreferredUiLanguage, FollowsTheVariablesInOrder) {
  EXPECT_EQ(preferred_ui_language(), std::nullopt);
  setenv("LANG", "es_ES.UTF-8", 1);
  EXPECT_EQ(preferred_ui_language(), "es_ES.UTF-8");
  setenv("LC_MESSAGES", "fr_CA", 1);
  EXPECT_EQ(preferred_ui_language(), "fr_CA");
  setenv("LC_ALL", "de_DE.UTF-8", 1);
  EXPECT_EQ(preferred_ui_language(), "de_DE.UTF-8");
  setenv("LANGUAGE", "pt_BR:en", 1);
  EXPECT_EQ(preferred_ui_language(), "pt_BR");
}

// An empty first entry of LANGUAGE counts as none even though "de" follows it. C, POSIX and empty
// values are skipped too, so a usable LANG is still found.
TEST_F(PreferredUiLanguage, CPosixAndEmptyCountAsNone) {
  setenv("LANGUAGE", ":de", 1);
  setenv("LC_ALL", "C", 1);
  setenv("LC_MESSAGES", "POSIX", 1);
  setenv("LANG", "", 1);
  EXPECT_EQ(preferred_ui_language(), std::nullopt);
  setenv("LANG", "pt_BR.UTF-8", 1);
  EXPECT_EQ(preferred_ui_language(), "pt_BR.UTF-8");
}

}  // namespace
}  // namespace velmor
