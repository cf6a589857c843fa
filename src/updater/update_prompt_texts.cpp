/*
 * Chooses the update prompt texts from the primary subtag of a language tag, with English as the
 * fallback; the caller fills in {version}.
 */
#include "src/updater/update_prompt_texts.hpp"

namespace velmor {
namespace {

constexpr UpdatePromptTexts kEnglish{"Update ready", "velmor {version} is downloaded. Restart now?",
                                     "Restart", "Later"};
constexpr UpdatePromptTexts kGerman{"Update bereit",
                                    "velmor {version} ist geladen. Jetzt neu starten?",
                                    "Neu starten", "Sp\u00e4ter"};
constexpr UpdatePromptTexts kSpanish{
    "Actualizaci\u00f3n lista", "velmor {version} ya est\u00e1 descargada. \u00bfReiniciar ahora?",
    "Reiniciar", "M\u00e1s tarde"};
constexpr UpdatePromptTexts kFrench{
    "Mise \u00e0 jour pr\u00eate",
    "velmor {version} est t\u00e9l\u00e9charg\u00e9e. Red\u00e9marrer maintenant ?",
    "Red\u00e9marrer", "Plus tard"};
constexpr UpdatePromptTexts kPortuguese{"Atualiza\u00e7\u00e3o pronta",
                                        "A velmor {version} j\u00e1 foi baixada. Reiniciar agora?",
                                        "Reiniciar", "Mais tarde"};

}  // namespace

UpdatePromptTexts update_ready_texts(std::optional<std::string_view> language_tag) {
  if (!language_tag) return kEnglish;
  // The primary subtag runs up to the first "-" or "_", so "de_DE.UTF-8" gives "de" and "pt-BR"
  // gives "pt"; a tag without either is used whole.
  const std::string_view primary = language_tag->substr(0, language_tag->find_first_of("-_"));
  // Longer subtags such as "deu" get English, and the matches below are case-sensitive, so "DE"
  // also gets English.
  if (primary.size() != 2) return kEnglish;
  if (primary == "de") return kGerman;
  if (primary == "es") return kSpanish;
  if (primary == "fr") return kFrench;
  if (primary == "pt") return kPortuguese;
  return kEnglish;
}

}  // namespace velmor
