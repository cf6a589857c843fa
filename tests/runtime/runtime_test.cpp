/*
 * Exercises TaskRuntime, which runs coroutine Tasks spawned onto a fixed number of worker threads,
 * together with oneshot channels and ApplicationHandle. Most tests spawn tasks, call wait_idle,
 * then check what the tasks wrote through references. Others cover edges: releasing the runtime
 * while a task waits or from its own task, and sends from other threads or to closed ends. The
 * handle tests check state shared across clones and the order of exit clean-ups.
 */
#include <gtest/gtest.h>

#include <asio/co_spawn.hpp>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <string>
#include <thread>
#include <vector>

#include "platform/app/application.hpp"
#include "platform/runtime/task.hpp"

namespace velmor {
namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

TEST(TaskRuntime, WaitingTasksHoldNoThread) {
  // One worker thread: the sender task can only run while the receivers wait.
  TaskRuntime runtime(1);
  std::vector<OneshotSender<int>> senders;
  std::atomic<int> sum = 0;
  for (int i = 0; i < 20; ++i) {
    auto [sender, receiver] = oneshot_channel<int>();
    senders.push_back(std::move(sender));
    // A receive yields an empty optional when its sender is dropped, so value_or(0) counts such a
    // task as 0.
    spawn_task(runtime, [](OneshotReceiver<int> r, std::atomic<int>& total) -> Task<void> {
      total += (co_await r.receive()).value_or(0);
    }(std::move(receiver), sum));
  }
  // The sleep gives the twenty receivers time to reach their waits before any value is sent.
  spawn_task(runtime, [](std::vector<OneshotSender<int>> all) -> Task<void> {
    co_await sleep_for(10ms);
    for (auto& s : all) s.send(1);
  }(std::move(senders)));
  runtime.wait_idle();
  EXPECT_EQ(sum, 20);
}

TEST(TaskRuntime, SleepDeadlineCountsFromTheCall) {
  TaskRuntime runtime(1);
  // The Task is made here but awaited only after the host thread has slept a second.
  Task<void> sleep = sleep_for(1s);
  std::this_thread::sleep_for(1s);
  auto spawned = Clock::now();
  Clock::time_point woke;
  spawn_task(runtime, [](Task<void> s, Clock::time_point& at) -> Task<void> {
    co_await std::move(s);
    at = Clock::now();
  }(std::move(sleep), woke));
  runtime.wait_idle();
  // The deadline had passed before the task first waited; counted from the
  // first wait it would be a whole second later.
  EXPECT_LT(woke - spawned, 1s);
}

TEST(TaskRuntime, AnExceptionEndsOnlyItsTask) {
  TaskRuntime runtime(1);
  bool later_ran = false;
  // The unreachable co_return makes the lambda a coroutine, so the throw happens when the task
  // runs and not when it is made.
  spawn_task(runtime, []() -> Task<void> {
    throw std::runtime_error("boom");
    co_return;
  }());
  spawn_task(runtime, [](bool& ran) -> Task<void> {
    ran = true;
    co_return;
  }(later_ran));
  runtime.wait_idle();
  EXPECT_TRUE(later_ran);
}

TEST(TaskRuntime, ReleasedWhileATaskWaitsThenCompletedFromOutside) {
  auto [sender, receiver] = oneshot_channel<int>();
  std::atomic<bool> waiting = false;
  {
    // Two workers, so the task runs while the main thread polls; leaving the block releases the
    // runtime with the task still waiting.
    TaskRuntime runtime(2);
    spawn_task(runtime, [](OneshotReceiver<int> r, std::atomic<bool>& w) -> Task<void> {
      w = true;
      co_await r.receive();
    }(std::move(receiver), waiting));
    while (!waiting) std::this_thread::sleep_for(1ms);
  }
  // The completion reaches a stopped runtime; nothing runs and nothing breaks.
  std::thread([s = std::move(sender)]() mutable { s.send(1); }).join();
}

TEST(TaskRuntime, LastHandleReleasedByItsOwnTask) {
  std::atomic<bool> finished = false;
  {
    auto app = ApplicationHandle::create({});
    // The unnamed by-value handle is kept in the coroutine frame until the task ends.
    spawn_task(app.runtime(), [](ApplicationHandle, std::atomic<bool>& done) -> Task<void> {
      co_await sleep_for(10ms);
      done = true;
    }(app.clone(), finished));
  }
  // The task's handle is the last one: the runtime ends on its own worker.
  while (!finished) std::this_thread::sleep_for(1ms);
}

TEST(Oneshot, DeliversTheValueSentFromAnotherThread) {
  TaskRuntime runtime(2);
  auto [sender, receiver] = oneshot_channel<std::string>();
  std::optional<std::string> got;
  spawn_task(runtime,
             [](OneshotReceiver<std::string> r, std::optional<std::string>& out) -> Task<void> {
               out = co_await r.receive();
             }(std::move(receiver), got));
  // The thread is joined before wait_idle, so the value is sent while the task may already be
  // waiting.
  std::thread([s = std::move(sender)]() mutable {
    std::this_thread::sleep_for(50ms);
    s.send("restart");
  }).join();
  runtime.wait_idle();
  EXPECT_EQ(got, "restart");
}

TEST(Oneshot, ValueSentBeforeTheReceiverWaits) {
  TaskRuntime runtime(1);
  auto [sender, receiver] = oneshot_channel<int>();
  sender.send(7);
  std::optional<int> got;
  spawn_task(runtime, [](OneshotReceiver<int> r, std::optional<int>& out) -> Task<void> {
    out = co_await r.receive();
  }(std::move(receiver), got));
  runtime.wait_idle();
  EXPECT_EQ(got, 7);
}

TEST(Oneshot, DroppedSenderGivesNothing) {
  TaskRuntime runtime(1);
  auto [sender, receiver] = oneshot_channel<int>();
  // Starting from 1 makes the empty result visible.
  std::optional<int> got = 1;
  spawn_task(runtime, [](OneshotReceiver<int> r, std::optional<int>& out) -> Task<void> {
    out = co_await r.receive();
  }(std::move(receiver), got));
  { auto dropped = std::move(sender); }
  runtime.wait_idle();
  EXPECT_EQ(got, std::nullopt);
}

TEST(Oneshot, SendToAClosedReceiverIsIgnored) {
  auto [sender, receiver] = oneshot_channel<std::string>();
  { auto dropped = std::move(receiver); }
  // Passing means the send neither throws nor crashes.
  sender.send("nobody listens");
}

struct CounterState {
  int value = 0;
};

// Before anything is managed, component_state gives nullptr; state added through one handle is
// seen through its clone, which also shares the runtime and arguments.
TEST(ApplicationHandle, ClonesShareStatesAndRuntime) {
  auto app = ApplicationHandle::create(
      {.context = nullptr, .runtime = nullptr, .arguments = {"velmor://x"}, .restart = {}});
  ApplicationHandle copy = clone_application_handle(app);
  EXPECT_EQ(component_state<CounterState>(copy), nullptr);
  app.manage(std::make_shared<CounterState>(CounterState{5}));
  app.manage(std::make_shared<CounterState>(CounterState{6}));  // one per type: the first stays
  ASSERT_NE(component_state<CounterState>(copy), nullptr);
  EXPECT_EQ(component_state<CounterState>(copy)->value, 5);
  EXPECT_EQ(&app.runtime(), &copy.runtime());
  EXPECT_EQ(copy.arguments(), std::vector<std::string>{"velmor://x"});

  bool ran = false;
  spawn_task(copy.runtime(), [](bool& r) -> Task<void> {
    r = true;
    co_return;
  }(ran));
  copy.runtime().wait_idle();
  EXPECT_TRUE(ran);
}

// An end that did not come (an installer that did not start) is followed by
// another attempt, which needs the clean-ups again.
TEST(ApplicationHandle, ExitCleanupsRunInOrderAtEveryAttempt) {
  // Clean-ups added through a clone join the same list, and running them leaves the list in place,
  // so the second call repeats 1, 2.
  auto app = ApplicationHandle::create({});
  std::vector<int> ran;
  app.add_exit_cleanup([&ran] { ran.push_back(1); });
  app.clone().add_exit_cleanup([&ran] { ran.push_back(2); });
  app.cleanup_before_exit();
  app.cleanup_before_exit();
  EXPECT_EQ(ran, (std::vector<int>{1, 2, 1, 2}));
}

// Inside the death-test child, restart runs the clean-ups, then the restart callback, then ends
// the process with code 0; the stderr pattern checks that order.
TEST(ApplicationHandle, RestartRunsTheCleanupsFirst) {
  EXPECT_EXIT(
      {
        auto app = ApplicationHandle::create(
            {.context = nullptr, .runtime = nullptr, .arguments = {}, .restart = [] {
               std::fputs("restarting\n", stderr);
             }});
        app.add_exit_cleanup([] { std::fputs("cleaned up\n", stderr); });
        app.restart();
      },
      ::testing::ExitedWithCode(0), "cleaned up\nrestarting");
}

}  // namespace
}  // namespace velmor
