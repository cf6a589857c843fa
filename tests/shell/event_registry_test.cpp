// The shell's page event listeners: each belongs to one document of one web
// view, and goes with it.

#include "platform/shell/event_registry.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace velmor {
namespace {

// "event webview document handler" of each listener found, in order.
std::vector<std::string> described(const std::vector<EventListener>& found) {
  std::vector<std::string> texts;
  for (const auto& l : found) {
    texts.push_back(l.event + " " + l.webview_label + " " + l.document + " " +
                    std::to_string(l.handler));
  }
  return texts;
}

class EventRegistryTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Two documents of "main" number their handlers alike; "quick" has one.
    top_alpha_ = events_.listen("alpha", "main", "top", 1);
    events_.listen("beta", "main", "top", 2);
    frame_beta_ = events_.listen("beta", "main", "frame", 1);
    events_.listen("alpha", "quick", "other", 1);
  }

  EventRegistry events_;
  std::uint64_t top_alpha_ = 0;
  std::uint64_t frame_beta_ = 0;
};

TEST_F(EventRegistryTest, ListenersOfAnEventKeepTheirDocumentAndHandler) {
  struct Case {
    const char* event;
    const char* webview;
    std::vector<std::string> expected;
  };
  const Case cases[] = {
      {"alpha", "", {"alpha main top 1", "alpha quick other 1"}},
      {"alpha", "main", {"alpha main top 1"}},
      {"beta", "", {"beta main top 2", "beta main frame 1"}},
      {"beta", "quick", {}},
      {"gamma", "", {}},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(described(events_.listeners(c.event, c.webview)), c.expected)
        << c.event << " in '" << c.webview << "'";
  }
}

TEST_F(EventRegistryTest, UnlistenDropsOnlyThatListenerOfThatEvent) {
  events_.unlisten("beta", top_alpha_);  // the id of another event's listener
  events_.unlisten("beta", frame_beta_);
  EXPECT_EQ(described(events_.listeners("alpha", "main")),
            (std::vector<std::string>{"alpha main top 1"}));
  EXPECT_EQ(described(events_.listeners("beta", "")),
            (std::vector<std::string>{"beta main top 2"}));
}

TEST_F(EventRegistryTest, ForgettingAWebViewDropsEveryDocumentOfItAndNoOther) {
  events_.forget_webview("main");
  EXPECT_TRUE(events_.listeners("beta", "").empty());
  EXPECT_EQ(described(events_.listeners("alpha", "")),
            (std::vector<std::string>{"alpha quick other 1"}));
  // Ids are never given twice, so a late unlisten of a dropped listener
  // cannot reach a new one.
  std::uint64_t again = events_.listen("alpha", "main", "next", 1);
  EXPECT_GT(again, frame_beta_);
}

}  // namespace
}  // namespace velmor
