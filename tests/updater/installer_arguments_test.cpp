#include "platform/updater/installer_arguments.hpp"

#include <gtest/gtest.h>

#include "platform/updater/installer_launch.hpp"
#include "platform/updater/package_kind.hpp"
#include "platform/updater/windows_command_line.hpp"

namespace velmor {
namespace {

using Args = std::vector<std::string>;

TEST(InstallerArguments, QuotingTable) {
  const struct {
    std::string argument;
    std::string quoted;
  } cases[] = {
      {"--flag", "--flag"},
      {"", "\"\""},
      {"a b", "\"a b\""},
      {"tab\there", "\"tab\there\""},
      {"x/y", "\"x/y\""},
      {"q\"uote", "q\\\"uote"},
      {"back\\slash\\", "back\\slash\\"},
      {"C:\\dir with space\\", "\"C:\\dir with space\\\\\""},
      {"a\\\"b c", "\"a\\\\\\\"b c\""},
  };
  for (const auto& c : cases)
    EXPECT_EQ(quote_installer_argument(c.argument), c.quoted) << c.argument;
}

TEST(InstallerArguments, MsiLaunchArgumentTable) {
  const struct {
    std::string argument;
    std::string escaped;
  } cases[] = {
      {"", "\"\"\"\""},
      {"--flag", "--flag"},
      {"a\tb", "a\tb"},
      {"a b", "\"\"a b\"\""},
      {"--name=a b", "--name=\"\"a b\"\""},
      {"say \"hi\"", "\"\"say \"\"\"\"hi\"\"\"\"\"\""},
      {"-x=\"y\"", "-x=\"\"\"\"\"\"y\"\"\"\"\"\""},
      {"x=a b", "\"\"x=a b\"\""},
      {"bad\xFF byte", "\"\"bad\xEF\xBF\xBD byte\"\""},
      {"cut\xE2\x82", "cut\xEF\xBF\xBD"},  // one U+FFFD for the cut-off sequence
  };
  for (const auto& c : cases)
    EXPECT_EQ(escape_msi_launch_argument(c.argument), c.escaped) << c.argument;
}

TEST(InstallerArguments, InstallerExecutableByMode) {
  const Args current{"velmor://open", "a b"};
  const Args extra{"/D=C:\\x"};
  EXPECT_EQ(join_parameters(installer_exe_arguments(InstallMode::passive, current, {})),
            "/P /UPDATE /R /ARGS \"velmor://open\" \"a b\"");
  EXPECT_EQ(join_parameters(installer_exe_arguments(InstallMode::basic_ui, current, {})),
            "/UPDATE /ARGS \"velmor://open\" \"a b\"");
  EXPECT_EQ(join_parameters(installer_exe_arguments(InstallMode::quiet, current, extra)),
            "/S /UPDATE /R /ARGS \"velmor://open\" \"a b\" /D=C:\\x");
  EXPECT_EQ(join_parameters(installer_exe_arguments(InstallMode::passive, {}, {})),
            "/P /UPDATE /R /ARGS");
}

TEST(InstallerArguments, MsiByMode) {
  const Args current{"--open=a b", "plain"};
  EXPECT_EQ(
      join_parameters(msi_arguments(InstallMode::passive, "/tmp/x y/velmor.msi", current, {})),
      "/i \"/tmp/x y/velmor.msi\" /passive /promptrestart AUTOLAUNCHAPP=True "
      "LAUNCHAPPARGS=\"--open=\"\"a b\"\" plain\"");
  EXPECT_EQ(
      join_parameters(msi_arguments(InstallMode::basic_ui, "C:\\v.msi", {}, {"TARGETDIR=C:\\v"})),
      "/i C:\\v.msi /qb+ /promptrestart TARGETDIR=C:\\v AUTOLAUNCHAPP=True LAUNCHAPPARGS=\"\"");
  EXPECT_EQ(join_parameters(msi_arguments(InstallMode::quiet, "C:\\v.msi", {""}, {})),
            "/i C:\\v.msi /quiet /promptrestart AUTOLAUNCHAPP=True LAUNCHAPPARGS=\"\"\"\"\"\"");
}

TEST(WindowsCommandLine, SplittingTable) {
  const struct {
    std::string text;
    Args arguments;
  } cases[] = {
      {"", {}},
      {"  \t ", {}},
      {"a b\tc", {"a", "b", "c"}},
      {"\"a b\" c", {"a b", "c"}},
      {"\"\"", {""}},
      {"a\\b", {"a\\b"}},
      {"a\\\"b", {"a\"b"}},
      {"a\\\\\"b c\"", {"a\\b c"}},
      {"a\\\\\\\"b", {"a\\\"b"}},
      {"\"a\"\"b\"", {"a\"b"}},
      {"x\"y z\"w", {"xy zw"}},
      {"LAUNCHAPPARGS=\"\"\"a b\"\"\"", {"LAUNCHAPPARGS=\"a b\""}},
      {"\"unterminated arg", {"unterminated arg"}},
  };
  for (const auto& c : cases) EXPECT_EQ(split_windows_command_line(c.text), c.arguments) << c.text;
}

TEST(WindowsCommandLine, SplittingUndoesTheQuoting) {
  const Args current{"",
                     "plain",
                     "a b",
                     "x/y",
                     "q\"uote",
                     "trailing\\",
                     "C:\\dir with space\\",
                     "a\\\"b c",
                     "\\\\server\\share",
                     "tab\tin"};
  const Args built = installer_exe_arguments(InstallMode::passive, current, {});
  Args expected{"/P", "/UPDATE", "/R", "/ARGS"};
  expected.insert(expected.end(), current.begin(), current.end());
  EXPECT_EQ(split_windows_command_line(join_parameters(built)), expected);
}

TEST(PackageKind, FirstBytesTable) {
  using B = std::vector<std::uint8_t>;
  const struct {
    B bytes;
    std::optional<PackageKind> kind;
  } cases[] = {
      {{}, std::nullopt},
      {{0x4D}, std::nullopt},
      {{0x4D, 0x5A}, PackageKind::installer_exe},
      {{0x50, 0x4B, 0x03, 0x04}, PackageKind::zip},
      {{0x50, 0x4B, 0x05, 0x06}, PackageKind::zip},
      {{0x50, 0x4B, 0x07, 0x08}, PackageKind::zip},
      {{0x50, 0x4B, 0x30, 0x30, 0x50, 0x4B, 0x03, 0x04}, PackageKind::zip},
      {{0x50, 0x4B, 0x30, 0x30, 0x50, 0x4B, 0x03}, std::nullopt},
      {{0x50, 0x4B, 0x03}, std::nullopt},
      {{0xD0, 0xCF, 0x11, 0xE0, 0xA1, 0xB1, 0x1A, 0xE1}, PackageKind::msi},
      {{0xD0, 0xCF, 0x11, 0xE0, 0xA1, 0xB1, 0x1A}, std::nullopt},
      {{0x7F, 0x45, 0x4C, 0x46}, std::nullopt},
  };
  for (const auto& c : cases) {
    const auto kind = detect_package_kind(c.bytes);
    if (c.kind) {
      ASSERT_TRUE(kind.ok()) << c.bytes.size();
      EXPECT_EQ(*kind, *c.kind);
    } else {
      ASSERT_FALSE(kind.ok()) << c.bytes.size();
      EXPECT_EQ(kind.error().message(), "invalid updater binary format");
    }
  }
}

TEST(InstallerLaunch, ResultCodeTexts) {
  const struct {
    int code;
    const char* text;
  } cases[] = {
      {0, "the system is out of memory or resources"},
      {2, "The system cannot find the file specified."},
      {3, "The system cannot find the path specified."},
      {5, "Access is denied."},
      {8, "Not enough memory resources are available to process this command."},
      {11, "An attempt was made to load a program with an incorrect format."},
      {26, "a sharing violation occurred"},
      {27, "no application is associated with the installer"},
      {31, "no application is associated with the installer"},
      {28, "the DDE transaction failed"},
      {29, "the DDE transaction failed"},
      {30, "the DDE transaction failed"},
      {32, "the specified DLL was not found"},
      {1, "ShellExecuteW failed with code 1"},
      {17, "ShellExecuteW failed with code 17"},
  };
  for (const auto& c : cases) EXPECT_EQ(shell_execute_error_text(c.code), c.text) << c.code;
}

}  // namespace
}  // namespace velmor
