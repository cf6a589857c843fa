// The components see the arguments the shell is built with, not the test
// program's own command line.

#include <gtest/gtest.h>

#include <cstdlib>

#include "config/app_context.hpp"
#include "platform/components/deep_link/deep_link_component.hpp"
#include "platform/shell/shell.hpp"
#include "platform/shell/shell_state.hpp"
#include "tests/components/component_call.hpp"
#include "tests/support/test_support.hpp"

namespace velmor {
namespace {

TEST(BuildShell, DeepLinkComesFromTheGivenArguments) {
  const testing::TempDir dir;
  // The data and cache folders point into the temporary folder before the context is built, so any
  // files the shell keeps under them land there.
  ASSERT_EQ(::setenv("XDG_DATA_HOME", (dir.path() / "data").c_str(), 1), 0);
  ASSERT_EQ(::setenv("XDG_CACHE_HOME", (dir.path() / "cache").c_str(), 1), 0);
  auto context = build_app_context(AssetTable{});
  ASSERT_TRUE(context) << context.error().message();

  ShellBuilder builder = shell_builder_new();
  add_component(builder, make_deep_link_component());
  // The flag is passed alongside the link; the reply below holds only the link, so the deep-link
  // component leaves the flag out.
  const std::vector<std::string> arguments = {"--minimized", "velmor://join/abc"};
  auto shell = build_shell(std::move(builder),
                           std::make_shared<const AppContext>(std::move(*context)), arguments);
  ASSERT_TRUE(shell) << shell.error().message();
  // The shell keeps exactly the given list, not this test program's own argv.
  EXPECT_EQ(shell->app.arguments(), arguments);
  // components.front() is the deep-link component, the only one added to the builder.
  auto reply = testing::call_component(*shell_state(shell->app)->components.front(), shell->app,
                                       "get_current");
  ASSERT_TRUE(reply && *reply);
  EXPECT_EQ(**reply, JsonValue::array({"velmor://join/abc"}));
}

}  // namespace
}  // namespace velmor
