// The web view's data and caches sit in the user's folders, beside the stores.

#include "platform/shell/website_data.hpp"

#include <gtest/gtest.h>
#include <webkit2/webkit2.h>

#include <cstdlib>

#include "platform/components/store/store_folder.hpp"
#include "tests/support/test_support.hpp"

namespace velmor {
namespace {

TEST(WebsiteData, FoldersFollowTheUserFoldersAsTheStoresDo) {
  const testing::TempDir dir;
  ASSERT_EQ(::setenv("HOME", (dir.path() / "home").c_str(), 1), 0);
  // A relative XDG_DATA_HOME is ignored, so the data folder falls back to HOME/.local/share, as
  // the first expectation shows; the absolute cache path is used as given.
  ASSERT_EQ(::setenv("XDG_DATA_HOME", "relative/data", 1), 0);  // not absolute: ignored
  ASSERT_EQ(::setenv("XDG_CACHE_HOME", (dir.path() / "cache").c_str(), 1), 0);

  auto context = make_persistent_web_context("ai.velmor.test");
  ASSERT_TRUE(context) << context.error().message();
  WebKitWebsiteDataManager* manager = webkit_web_context_get_website_data_manager(context->get());
  const std::filesystem::path data = webkit_website_data_manager_get_base_data_directory(manager);
  const std::filesystem::path cache = webkit_website_data_manager_get_base_cache_directory(manager);

  // Data goes to <data home>/<identifier>/webkit and cache to <cache home>/<identifier>/webkit.
  EXPECT_EQ(data, dir.path() / "home" / ".local" / "share" / "ai.velmor.test" / "webkit");
  EXPECT_EQ(cache, dir.path() / "cache" / "ai.velmor.test" / "webkit");
  auto stores = store_data_folder("ai.velmor.test");
  ASSERT_TRUE(stores) << stores.error().message();
  // The stores' folder and the web view's webkit folder share one parent, the identifier's folder
  // under the data home.
  EXPECT_EQ(stores->parent_path(), data.parent_path());
}

}  // namespace
}  // namespace velmor
