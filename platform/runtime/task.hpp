#pragma once

// The asynchronous task runtime: detached tasks on a small worker pool,
// timers and one-shot channels. A waiting task holds no thread.

#include <asio/any_io_executor.hpp>
#include <asio/awaitable.hpp>
#include <chrono>
#include <memory>
#include <optional>
#include <utility>

namespace velmor {

template <class T = void>
using Task = asio::awaitable<T>;

class TaskRuntime {
 public:
  explicit TaskRuntime(unsigned worker_threads = 0);  // 0: a small default
  ~TaskRuntime();                                     // stops and joins the workers
  TaskRuntime(const TaskRuntime&) = delete;
  TaskRuntime& operator=(const TaskRuntime&) = delete;

  asio::any_io_executor executor();

  // Waits until every spawned task has finished (tests and benchmarks).
  void wait_idle();

 private:
  struct State;
  std::unique_ptr<State> state_;
  friend void spawn_task(TaskRuntime& runtime, Task<void> task);
};

// Runs `task` on the runtime; nobody joins it.
void spawn_task(TaskRuntime& runtime, Task<void> task);

// A timer whose deadline is the moment of this call plus `duration`.
Task<void> sleep_for(std::chrono::steady_clock::duration duration);

// One-shot channel carrying one value.
template <class T>
class OneshotSender;
template <class T>
class OneshotReceiver;
template <class T>
std::pair<OneshotSender<T>, OneshotReceiver<T>> oneshot_channel();

}  // namespace velmor

#include "platform/runtime/oneshot.hpp"
