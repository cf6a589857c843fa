// reveal_item_in_dir on a session bus without a file manager.

#include <algorithm>

#include "tests/shell/reveal_fixture.hpp"

namespace velmor::reveal_test {
namespace {

const auto* const environment = ::testing::AddGlobalTestEnvironment(new RevealEnvironment(false));

TEST_F(RevealTest, FallbackOpensEachDistinctFolderOnce) {
  reveal({{"paths", paths(200, 3)}});
  Result<JsonValue> reply = wait_for_reply();
  ASSERT_TRUE(reply) << reply.error().message();
  EXPECT_TRUE(reply->is_null());
  handler.settle();
  std::vector<std::string> opened = handler.records();
  // The 200 files fall into 3 folders, so sorting the records must leave exactly three opens, one
  // per folder, whatever their launch order.
  std::sort(opened.begin(), opened.end());
  EXPECT_EQ(opened, (std::vector<std::string>{(root->path() / "folder 0").string(),
                                              (root->path() / "folder 1").string(),
                                              (root->path() / "folder 2").string()}));
}

}  // namespace
}  // namespace velmor::reveal_test
