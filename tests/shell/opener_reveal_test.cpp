// reveal_item_in_dir against a file manager on the session bus.

#include <glib.h>

#include <thread>

#include "tests/shell/reveal_fixture.hpp"

namespace velmor::reveal_test {
namespace {

const auto* const environment = ::testing::AddGlobalTestEnvironment(new RevealEnvironment(true));

TEST_F(RevealTest, ManyPathsMakeOneShowItemsCall) {
  const std::vector<std::string> list = paths(200, 7);
  reveal({{"paths", list}});
  Result<JsonValue> reply = wait_for_reply();
  ASSERT_TRUE(reply) << reply.error().message();
  EXPECT_TRUE(reply->is_null());
  EXPECT_EQ(bus.calls(), std::vector<std::vector<std::string>>{list});
  handler.settle();
  EXPECT_EQ(handler.records(), std::vector<std::string>{});  // no folder opened besides
}

TEST_F(RevealTest, FileManagerThatDoesNotAnswerLeavesTheMainLoopRunning) {
  bus.hold();
  const std::string path = paths(1, 1).front();
  reveal({{"path", path}});
  // The call has returned; the main loop goes on dispatching while the file
  // manager holds the request.
  int dispatched = 0;
  guint counter = g_idle_add(
      [](gpointer count) -> gboolean {
        ++*static_cast<int*>(count);
        return G_SOURCE_CONTINUE;
      },
      &dispatched);
  std::thread([] { bus.wait_for_calls(1); }).join();
  while (dispatched < 100) g_main_context_iteration(nullptr, true);
  g_source_remove(counter);
  EXPECT_EQ(bus.calls(), std::vector<std::vector<std::string>>{{path}});
  EXPECT_FALSE(replied());

  bus.release();
  Result<JsonValue> reply = wait_for_reply();
  ASSERT_TRUE(reply) << reply.error().message();
  EXPECT_TRUE(reply->is_null());
}

}  // namespace
}  // namespace velmor::reveal_test
