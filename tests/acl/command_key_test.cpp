/*
 * Tests how command keys split into a component part and a command part, how keys are built from
 * manifest and command names, and the texts used when a command is refused.
 */
#include "platform/acl/command_key.hpp"

#include <gtest/gtest.h>

namespace velmor {
namespace {

// When component is false, split_command_key returns nothing and the two parts are not checked.
struct SplitCase {
  std::string_view key;
  bool component;
  std::string_view component_part;
  std::string_view command_part;
};

// Only the exact lowercase "plugin:" prefix marks a component key. The split happens at the first
// '|', anything after a second '|' is dropped, and a key with no '|' gives an empty command.
TEST(CommandKey, SplitsComponentKeysAndLeavesApplicationKeys) {
  const SplitCase cases[] = {
      {"plugin:window|title", true, "window", "title"},
      {"plugin:deep-link|get_current", true, "deep-link", "get_current"},
      {"plugin:store|get|extra", true, "store", "get"},
      {"plugin:store", true, "store", ""},
      {"plugin:|x", true, "", "x"},
      {"capture_window", false, "", ""},
      {"Plugin:window|title", false, "", ""},
      {"", false, "", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.key);
    const auto split = split_command_key(c.key);
    ASSERT_EQ(split.has_value(), c.component);
    if (!split) {
      continue;
    }
    EXPECT_EQ(split->component, c.component_part);
    EXPECT_EQ(split->command, c.command_part);
  }
}

// A "core:" prefix is dropped from the manifest name. "__app-acl__" yields the bare command as the
// key.
TEST(CommandKey, KeysOfManifestCommands) {
  EXPECT_EQ(command_key("core:window", "title"), "plugin:window|title");
  EXPECT_EQ(command_key("store", "get"), "plugin:store|get");
  EXPECT_EQ(command_key("__app-acl__", "capture_window"), "capture_window");
  EXPECT_EQ(component_name("core:app"), "app");
  EXPECT_EQ(component_name("opener"), "opener");
}

// The not-allowed text quotes the whole key. The not-found text names only the part after '|', or
// the whole key when it is an application command.
TEST(CommandKey, RefusalTexts) {
  EXPECT_EQ(command_not_allowed_text("plugin:app|exit"),
            "Command plugin:app|exit not allowed by ACL");
  EXPECT_EQ(command_not_allowed_text("capture_window"),
            "Command capture_window not allowed by ACL");
  EXPECT_EQ(command_not_found_text("plugin:opener|open_url"), "Command open_url not found");
  EXPECT_EQ(command_not_found_text("launch_at_login"), "Command launch_at_login not found");
}

}  // namespace
}  // namespace velmor
