// dispatch_bridge_call with the real permission tables and recording
// components: what reaches a component, the refusals, and replies that
// arrive from other threads.

#include <glib.h>
#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <thread>

#include "config/app_context.hpp"
#include "platform/shell/bridge.hpp"
#include "platform/shell/shell_state.hpp"

namespace velmor {
namespace {

struct Seen {
  std::string command;
  JsonValue args;
  std::size_t grants = 0;
  bool global_scope = false;
  std::string window_label;
};

// Answers every command twice from a thread of its own.
class RecordingComponent : public Component {
 public:
  RecordingComponent(std::string name, std::optional<Seen>& seen)
      : name_(std::move(name)), seen_(seen) {}
  std::string_view name() const override { return name_; }
  Status initialize(const ApplicationHandle&, const JsonValue*) override { return {}; }
  bool handle(const ApplicationHandle&, const ComponentCall& call, ComponentReply reply) override {
    seen_ = Seen{call.command, call.args, call.grants.size(), call.global_scope != nullptr,
                 call.window_label};
    std::thread([reply] {
      reply(JsonValue("first"));
      reply(JsonValue("second"));
    }).join();
    return true;
  }

 private:
  std::string name_;
  std::optional<Seen>& seen_;
};

struct Answer {
  std::vector<Result<JsonValue>> results;
  std::vector<std::thread::id> threads;
};

class BridgeDispatch : public ::testing::Test {
 protected:
  void SetUp() override {
    auto context = build_app_context(AssetTable{});
    ASSERT_TRUE(context) << context.error().message();
    auto shared = std::make_shared<const AppContext>(std::move(*context));
    app_ = ApplicationHandle::create(ApplicationSetup{shared, nullptr, {}, {}});
    auto state = std::make_shared<ShellState>();
    state->context = shared;
    state->components.push_back(std::make_shared<RecordingComponent>("os", seen_));
    state->components.push_back(std::make_shared<RecordingComponent>("opener", seen_));
    app_.manage(state);
    local_ = std::string(url_text(shared->config.frontend_url));
  }

  // Dispatches one call from the window "main", then runs the main loop a while.
  Answer call(const std::string& frame_url, const std::string& key, const std::string& args_json) {
    Answer answer;
    dispatch_bridge_call(app_, BridgeCall{frame_url, key, args_json, "main", "main"},
                         [&answer](Result<JsonValue> result) {
                           answer.results.push_back(std::move(result));
                           answer.threads.push_back(std::this_thread::get_id());
                         });
    for (int i = 0; i < 100; ++i) g_main_context_iteration(nullptr, FALSE);
    return answer;
  }

  static std::string error_of(const Answer& answer) {
    if (answer.results.size() != 1 || answer.results[0]) return "<not one error>";
    return answer.results[0].error().message();
  }

  ApplicationHandle app_ = ApplicationHandle::create(ApplicationSetup{});
  std::optional<Seen> seen_;
  std::string local_;
};

TEST_F(BridgeDispatch, AnswersFromOtherThreadsReachTheMainThreadOnce) {
  Answer answer = call(local_, "plugin:os|platform", "{}");
  ASSERT_EQ(answer.results.size(), 1u);
  ASSERT_TRUE(answer.results[0]);
  EXPECT_EQ(*answer.results[0], "first");
  EXPECT_EQ(answer.threads[0], std::this_thread::get_id());
}

TEST_F(BridgeDispatch, HandsTheGrantsGlobalScopeAndArgumentsToTheComponent) {
  call(local_, "plugin:opener|open_url", R"({"url":"https://example.test/"})");
  ASSERT_TRUE(seen_);
  EXPECT_EQ(seen_->command, "open_url");
  EXPECT_EQ(seen_->args, (JsonValue{{"url", "https://example.test/"}}));
  EXPECT_GT(seen_->grants, 0u);
  EXPECT_TRUE(seen_->global_scope);
  EXPECT_EQ(seen_->window_label, "main");
}

TEST_F(BridgeDispatch, RefusesWithoutReachingTheComponent) {
  struct Case {
    std::string frame;
    std::string key;
    std::string args;
    std::string error;
  };
  const Case cases[] = {
      {"https://elsewhere.test/page", "plugin:os|platform", "{}",
       "Command plugin:os|platform not allowed by ACL"},
      {"not an address", "plugin:os|platform", "{}",
       "Command plugin:os|platform not allowed by ACL"},
      {local_, "plugin:os|hostname", "{}", "Command plugin:os|hostname not allowed by ACL"},
      {local_, "plugin:os|platform", "[]",
       "Command plugin:os|platform: the arguments must be an object"},
      {local_, "plugin:os|platform", std::string(100000, '['),
       "Command plugin:os|platform: the arguments nest deeper than 128 levels"},
  };
  for (const Case& c : cases) {
    seen_.reset();
    Answer answer = call(c.frame, c.key, c.args);
    EXPECT_EQ(error_of(answer), c.error) << c.frame << " " << c.key;
    EXPECT_FALSE(seen_) << c.key;
  }
}

}  // namespace
}  // namespace velmor
