#include "src/updater/update_loop.hpp"

#include "tests/updater/update_cycle_fixture.hpp"

namespace velmor {
namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

class UpdateLoop : public test::UpdateCycleFixture {};

// First wait, then one cycle at a time with the long wait counted from the
// end of each cycle; a failed cycle writes one line, a successful one none.
TEST_F(UpdateLoop, WaitsFirstThenCountsFromTheEndOfEachCycle) {
  struct Request {
    Clock::time_point arrived;
    Clock::time_point answered;
  };
  std::mutex mutex;
  std::condition_variable changed;
  std::vector<Request> requests;
  server_.server().Get("/loop.json", [&](const httplib::Request&, httplib::Response& response) {
    const Clock::time_point arrived = Clock::now();
    std::unique_lock lock(mutex);
    const bool first = requests.empty();
    lock.unlock();
    if (first) {
      std::this_thread::sleep_for(300ms);
      response.status = 404;
    } else {
      response.status = 204;
    }
    lock.lock();
    requests.push_back({arrived, Clock::now()});
    changed.notify_all();
  });
  const ApplicationHandle app = make_app("/loop.json");
  const UpdateLoopWaits waits{50ms, 2s};

  testing::StderrCapture captured;
  auto loop_runtime = std::make_unique<TaskRuntime>();
  const Clock::time_point started = Clock::now();
  spawn_task(*loop_runtime, run_update_loop(app.clone(), waits));
  {
    // The third request shows that the second cycle, which writes no line, has ended.
    std::unique_lock lock(mutex);
    ASSERT_TRUE(changed.wait_for(lock, 60s, [&] { return requests.size() >= 3; }));
  }
  loop_runtime.reset();
  const std::string lines = captured.finish();

  EXPECT_GE(requests[0].arrived - started, waits.first);
  EXPECT_GE(requests[1].arrived - requests[0].answered, waits.between);
  EXPECT_GE(requests[1].arrived - requests[0].arrived, 300ms + waits.between);
  EXPECT_EQ(lines, "update check failed: Could not fetch a valid release JSON from the remote\n");
}

}  // namespace
}  // namespace velmor
