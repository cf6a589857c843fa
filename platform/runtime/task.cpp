/*
 * Runs coroutine tasks on an asio io_context served by a worker pool, counts live tasks so callers
 * can wait for idleness, and offers steady-clock sleeps. spawn_task raises the count before
 * co_spawn and the completion handler lowers it, waking wait_idle at zero. Teardown stops the
 * context, joins or detaches the workers, then takes the completion guard exclusively; a state
 * that may still receive completions is kept for the rest of the process instead of being freed.
 */
#include "platform/runtime/task.hpp"

#include <algorithm>
#include <asio/co_spawn.hpp>
#include <asio/executor_work_guard.hpp>
#include <asio/io_context.hpp>
#include <asio/steady_timer.hpp>
#include <asio/this_coro.hpp>
#include <asio/use_awaitable.hpp>
#include <condition_variable>
#include <cstdio>
#include <exception>
#include <mutex>
#include <shared_mutex>
#include <thread>
#include <vector>

#include "platform/core/printable_line.hpp"
#include "platform/runtime/completion.hpp"

namespace velmor {

struct TaskRuntime::State {
  asio::io_context context;
  // The work guard keeps run from returning while nothing is queued; resetting it lets the workers
  // exit.
  asio::executor_work_guard<asio::io_context::executor_type> work{context.get_executor()};
  std::vector<std::thread> workers;

  std::mutex mutex;
  std::condition_variable idle;
  std::size_t live_tasks = 0;
};

TaskRuntime::TaskRuntime(unsigned worker_threads) : state_(std::make_unique<State>()) {
  if (worker_threads == 0) {
    // One reported core gives 2 workers, 16 give 4; an unknown count of 0 also gives 2.
    worker_threads = std::clamp(std::thread::hardware_concurrency(), 2u, 4u);
  }
  for (unsigned i = 0; i < worker_threads; ++i) {
    // Workers capture the raw State, which the destructor keeps alive by joining them or keeping
    // the State.
    state_->workers.emplace_back([state = state_.get()] { state->context.run(); });
  }
}

std::shared_mutex& detail::completion_post_guard() {
  // Never destroyed: the HTTP engine thread may still hand over completions while the process
  // exits.
  static auto* guard = new std::shared_mutex;
  return *guard;
}

TaskRuntime::~TaskRuntime() {
  state_->work.reset();
  state_->context.stop();
  bool on_worker =
      std::any_of(state_->workers.begin(), state_->workers.end(),
                  [](const std::thread& w) { return w.get_id() == std::this_thread::get_id(); });
  for (auto& worker : state_->workers) {
    // A thread cannot join itself, so a runtime destroyed on one of its workers detaches all of
    // them.
    if (on_worker) {
      worker.detach();
    } else {
      worker.join();
    }
  }
  // Lets completions being handed over from other threads finish.
  std::unique_lock guard(detail::completion_post_guard());
  std::unique_lock lock(state_->mutex);
  if (on_worker || state_->live_tasks > 0) {
    // Released from one of its own tasks, or with tasks still waiting: their
    // completions may still arrive, so the stopped state stays for the rest
    // of the process.
    lock.unlock();
    struct Kept {
      std::mutex mutex;
      std::vector<std::unique_ptr<State>> states;
    };
    static auto* kept = new Kept;
    std::lock_guard kept_lock(kept->mutex);
    kept->states.push_back(std::move(state_));
  }
}

asio::any_io_executor TaskRuntime::executor() { return state_->context.get_executor(); }

void TaskRuntime::wait_idle() {
  std::unique_lock lock(state_->mutex);
  state_->idle.wait(lock, [&] { return state_->live_tasks == 0; });
}

void spawn_task(TaskRuntime& runtime, Task<void> task) {
  TaskRuntime::State* state = runtime.state_.get();
  {
    std::lock_guard lock(state->mutex);
    ++state->live_tasks;
  }
  asio::co_spawn(state->context, std::move(task), [state](std::exception_ptr error) {
    // An exception leaving a task is printed and not rethrown, so the worker keeps running.
    if (error) {
      try {
        std::rethrow_exception(error);
      } catch (const std::exception& e) {
        print_error_line(std::string("task ended by an exception: ") + e.what());
      } catch (...) {
        print_error_line("task ended by an exception");
      }
    }
    std::lock_guard lock(state->mutex);
    if (--state->live_tasks == 0) state->idle.notify_all();
  });
}

namespace {

Task<void> sleep_until(std::chrono::steady_clock::time_point deadline) {
  // The timer uses the task's own executor, so the task resumes there.
  asio::steady_timer timer(co_await asio::this_coro::executor, deadline);
  co_await timer.async_wait(asio::use_awaitable);
}

}  // namespace

Task<void> sleep_for(std::chrono::steady_clock::duration duration) {
  // The deadline is fixed here, when sleep_for is called, not when the returned task is first
  // awaited.
  return sleep_until(std::chrono::steady_clock::now() + duration);
}

}  // namespace velmor
