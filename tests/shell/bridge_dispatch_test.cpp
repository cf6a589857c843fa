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

  // Dispatches one call from the window "main", then runs the main loop a
  // while. The frame's origin is that of its address unless given.
  Answer call(const std::string& frame_url, const std::string& key, const std::string& args_json,
              std::optional<std::string> frame_origin = std::nullopt) {
    Answer answer;
    std::string origin = frame_origin ? *frame_origin : frame_url.substr(0, frame_url.find('/', 8));
    dispatch_bridge_call(app_, BridgeCall{frame_url, origin, key, args_json, "main", "main"},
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

// The key is matched and echoed exactly as the page sent it: a line break or
// a NUL neither cuts it nor turns into anything else.
TEST_F(BridgeDispatch, KeysWithControlCharactersAreRefusedAndEchoedExactly) {
  for (std::string tail : {std::string("\nzzz"), std::string("\rzzz"), std::string("\0zzz", 4),
                           std::string("\n"), std::string(" ")}) {
    std::string key = "plugin:os|platform" + tail;
    seen_.reset();
    Answer answer = call(local_, key, "{}");
    EXPECT_EQ(error_of(answer), "Command " + key + " not allowed by ACL");
    EXPECT_FALSE(seen_);
  }
}

// A sandboxed frame of the chat origin keeps that address, but its origin is
// opaque: it gets no grant, while a frame with the chat origin does.
TEST_F(BridgeDispatch, FrameWithAnOpaqueOriginGetsNoGrant) {
  for (const char* key : {"plugin:os|platform", "plugin:opener|open_url", "plugin:store|get"}) {
    seen_.reset();
    Answer answer = call(local_ + "frame.html", key, "{}", "null");
    EXPECT_EQ(error_of(answer), std::string("Command ") + key + " not allowed by ACL");
    EXPECT_FALSE(seen_) << key;
  }
  Answer granted = call(local_ + "frame.html", "plugin:os|platform", "{}");
  ASSERT_EQ(granted.results.size(), 1u);
  EXPECT_TRUE(granted.results[0]);
}

// Keeps the reply of its call unanswered.
class KeepingComponent : public Component {
 public:
  std::string_view name() const override { return "os"; }
  Status initialize(const ApplicationHandle&, const JsonValue*) override { return {}; }
  bool handle(const ApplicationHandle&, const ComponentCall&, ComponentReply reply) override {
    kept = std::move(reply);
    return true;
  }
  ComponentReply kept;
};

// A reply let go unanswered on another thread is released on the main thread,
// where the page's side of it lives.
TEST_F(BridgeDispatch, AReplyNeverAnsweredIsReleasedOnTheMainThread) {
  auto keeping = std::make_shared<KeepingComponent>();
  shell_state(app_)->components.insert(shell_state(app_)->components.begin(), keeping);
  struct Released {
    std::optional<std::thread::id>& thread;
    ~Released() { thread = std::this_thread::get_id(); }
  };
  std::optional<std::thread::id> released_on;
  bool answered = false;
  {
    auto guard = std::make_shared<Released>(released_on);
    dispatch_bridge_call(app_,
                         BridgeCall{local_, local_.substr(0, local_.size() - 1),
                                    "plugin:os|platform", "{}", "main", "main"},
                         [guard, &answered](Result<JsonValue>) { answered = true; });
  }
  ASSERT_TRUE(keeping->kept);
  EXPECT_FALSE(released_on);
  std::thread([&keeping] { keeping->kept = nullptr; }).join();
  for (int i = 0; i < 100 && !released_on; ++i) g_main_context_iteration(nullptr, FALSE);
  ASSERT_TRUE(released_on);
  EXPECT_EQ(*released_on, std::this_thread::get_id());
  EXPECT_FALSE(answered);
}

}  // namespace
}  // namespace velmor
