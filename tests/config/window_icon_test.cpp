#include "config/window_icon.hpp"

#include <gtest/gtest.h>

namespace velmor {
namespace {

TEST(WindowIcon, SizesOfZeroOrLessCountAsThirtyTwo) {
  const std::pair<IconSize, std::pair<int, int>> cases[] = {
      {{0, 0}, {32, 32}},   {{-5, 0}, {32, 32}},      {{16, 16}, {16, 16}}, {{48, 48}, {48, 48}},
      {{40, 40}, {40, 40}}, {{512, 512}, {512, 512}}, {{0, 64}, {32, 64}},
  };
  for (const auto& [size, expected] : cases) {
    auto icon = load_icon(application_icon_folder, size);
    ASSERT_TRUE(icon) << icon.error().message();
    EXPECT_EQ(icon->width(), expected.first);
    EXPECT_EQ(icon->height(), expected.second);
  }
}

TEST(WindowIcon, OversizedRequestsAreErrors) {
  for (const IconSize size :
       {IconSize{4097, 32}, IconSize{32, 1 << 20}, IconSize{1 << 30, 1 << 30}}) {
    const auto icon = load_icon(application_icon_folder, size);
    ASSERT_FALSE(icon) << size.width << "x" << size.height;
    EXPECT_NE(icon.error().message().find("exceeds 4096x4096"), std::string::npos);
  }
  EXPECT_TRUE(load_icon(application_icon_folder, IconSize{4096, 4096}));
}

TEST(WindowIcon, TheSystemSizeIsPositive) {
  const IconSize size = system_icon_size();
  EXPECT_GT(size.width, 0);
  EXPECT_GT(size.height, 0);
  ASSERT_TRUE(default_window_icon());
}

TEST(WindowIcon, MissingResourceWarnsAndGivesNone) {
  ::testing::internal::CaptureStderr();
  const auto icon = default_window_icon(IconSize{0, 0}, "no-such-folder/");
  const std::string warning = ::testing::internal::GetCapturedStderr();
  EXPECT_FALSE(icon);
  const std::string prefix =
      "failed to load the default window icon from the application icon resource: ";
  ASSERT_TRUE(warning.starts_with(prefix)) << warning;
  EXPECT_GT(warning.size(), prefix.size() + 1);
  EXPECT_EQ(warning.find('\n'), warning.size() - 1);
}

}  // namespace
}  // namespace velmor
