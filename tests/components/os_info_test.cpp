/*
 * Tests locale_tag_from_posix, preferred_locale_tag reading the locale variables of the process
 * environment, and arch_name. It also tests the "os" component, checking each command's reply
 * against values taken directly from uname and gethostname.
 */
#include <gtest/gtest.h>
#include <sys/utsname.h>
#include <unistd.h>

#include <cstdlib>
#include <map>
#include <string>

#include "component_call.hpp"
#include "platform/components/os_info/locale_tag.hpp"
#include "platform/components/os_info/os_info_component.hpp"
#include "platform/components/os_info/system_facts.hpp"

namespace velmor {
namespace {

using testing::call_component;

// The codeset after '.' and the modifier after '@' are dropped, and '_' becomes '-'. The language
// is lowercased and the region uppercased. The language must have two or three letters, and the
// region two letters or three digits. C, POSIX, empty text, hyphenated input and other malformed
// text give no tag.
TEST(LocaleTag, ConvertsPosixLocaleNames) {
  const std::pair<const char*, std::optional<std::string>> cases[] = {
      {"de_DE.UTF-8", "de-DE"},
      {"de_DE", "de-DE"},
      {"en_US.utf8", "en-US"},
      {"fr", "fr"},
      {"pt_BR@euro", "pt-BR"},
      {"sr_RS.UTF-8@latin", "sr-RS"},
      {"ca_ES@valencia", "ca-ES"},
      {"ast_ES.UTF-8", "ast-ES"},
      {"es_419", "es-419"},
      {"EN_gb", "en-GB"},
      {"C", std::nullopt},
      {"C.UTF-8", std::nullopt},
      {"POSIX", std::nullopt},
      {"", std::nullopt},
      {".UTF-8", std::nullopt},
      {"e", std::nullopt},
      {"de_", std::nullopt},
      {"de_DEU", std::nullopt},
      {"de-DE", std::nullopt},
      {"12_34", std::nullopt},
      {"/usr/lib/locale/x", std::nullopt},
  };
  for (const auto& [posix, tag] : cases) {
    EXPECT_EQ(locale_tag_from_posix(posix), tag) << posix;
  }
}

// The cases show that an empty value, a plain "C" or "POSIX", or a LANGUAGE list whose first entry
// is empty is passed over. A set value such as "C.UTF-8" still decides and gives no tag.
TEST(PreferredLocaleTag, TakesTheFirstSetVariableInOrder) {
  using Environment = std::map<std::string, std::string>;
  const std::pair<Environment, std::optional<std::string>> cases[] = {
      {{}, std::nullopt},
      {{{"LANG", "de_DE.UTF-8"}}, "de-DE"},
      {{{"LANG", "de_DE.UTF-8"}, {"LC_MESSAGES", "fr_FR.UTF-8"}}, "fr-FR"},
      {{{"LANG", "de_DE.UTF-8"}, {"LC_MESSAGES", "fr_FR"}, {"LC_ALL", "it_IT"}}, "it-IT"},
      {{{"LANG", "de_DE"}, {"LC_ALL", "es_ES"}, {"LANGUAGE", "pt_BR:pt:en"}}, "pt-BR"},
      {{{"LANG", "de_DE"}, {"LANGUAGE", ""}}, "de-DE"},
      {{{"LANG", "de_DE"}, {"LANGUAGE", ":en"}}, "de-DE"},
      {{{"LANG", "de_DE"}, {"LC_ALL", ""}}, "de-DE"},
      {{{"LANG", "de_DE"}, {"LC_ALL", "C"}}, "de-DE"},
      {{{"LANG", "de_DE"}, {"LC_MESSAGES", "fr_FR"}, {"LANGUAGE", "POSIX"}}, "fr-FR"},
      // The first set variable decides, as for the updater's prompt, even
      // when its locale names no language.
      {{{"LANG", "de_DE"}, {"LC_MESSAGES", "C.UTF-8"}, {"LANGUAGE", "POSIX"}}, std::nullopt},
      {{{"LANG", "C.UTF-8"}}, std::nullopt},
      {{{"LANG", "POSIX"}, {"LC_ALL", "C"}, {"LANGUAGE", ":de"}}, std::nullopt},
      {{{"LANG", "not a locale"}, {"LC_ALL", "C"}}, std::nullopt},
  };
  // All four variables are cleared before each case, because setenv changes the process
  // environment and would otherwise leak into the next case.
  const char* const names[] = {"LANGUAGE", "LC_ALL", "LC_MESSAGES", "LANG"};
  for (const auto& [environment, tag] : cases) {
    std::string shown;
    for (const char* name : names) ASSERT_EQ(::unsetenv(name), 0);
    for (const auto& [name, value] : environment) {
      ASSERT_EQ(::setenv(name.c_str(), value.c_str(), 1), 0);
      shown += name + "=" + value + " ";
    }
    EXPECT_EQ(preferred_locale_tag(), tag) << shown;
  }
}

// i686, arm64, armv7l and ppc64le are renamed. The other machine names pass through unchanged.
TEST(ArchName, MapsMachineNames) {
  const std::pair<const char*, const char*> cases[] = {
      {"x86_64", "x86_64"},     {"i686", "x86"},    {"aarch64", "aarch64"},
      {"arm64", "aarch64"},     {"armv7l", "arm"},  {"riscv64", "riscv64"},
      {"ppc64le", "powerpc64"}, {"s390x", "s390x"}, {"sparc64", "sparc64"},
  };
  for (const auto& [machine, name] : cases) EXPECT_EQ(arch_name(machine), name) << machine;
}

TEST(OsInfoComponent, AnswersEveryCommand) {
  auto app = ApplicationHandle::create({});
  auto component = make_system_info_component();
  EXPECT_EQ(component->name(), "os");
  ASSERT_TRUE(component->initialize(app, nullptr));

  struct utsname info {};
  ASSERT_EQ(uname(&info), 0);
  char host[256] = {};
  // The buffer is zeroed and gethostname is given one byte less than its size, so the text always
  // ends in a null byte.
  ASSERT_EQ(gethostname(host, sizeof host - 1), 0);

  const std::pair<const char*, JsonValue> cases[] = {
      {"arch", arch_name(info.machine)},
      {"exe_extension", ""},
      {"family", "unix"},
      {"os_type", "linux"},
      {"platform", "linux"},
      {"version", info.release},
      {"hostname", host},
  };
  for (const auto& [command, expected] : cases) {
    auto reply = call_component(*component, app, command);
    ASSERT_TRUE(reply && *reply) << command;
    EXPECT_EQ(**reply, expected) << command;
  }
  // The locale is read from the environment at each call, so changing LANG between calls changes
  // the reply. "C.UTF-8" gives JSON null.
  for (const char* name : {"LANGUAGE", "LC_ALL", "LC_MESSAGES"}) ASSERT_EQ(::unsetenv(name), 0);
  ASSERT_EQ(::setenv("LANG", "pt_BR.UTF-8", 1), 0);
  auto locale = call_component(*component, app, "locale");
  ASSERT_TRUE(locale && *locale);
  EXPECT_EQ(**locale, "pt-BR");
  ASSERT_EQ(::setenv("LANG", "C.UTF-8", 1), 0);
  locale = call_component(*component, app, "locale");
  ASSERT_TRUE(locale && *locale);
  EXPECT_EQ(**locale, nullptr);

  // An unknown command is not handled.
  EXPECT_FALSE(call_component(*component, app, "kernel"));
}

}  // namespace
}  // namespace velmor
