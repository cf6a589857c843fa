#pragma once

#include <chrono>

#include "platform/app/application.hpp"
#include "platform/runtime/task.hpp"
#include "src/updater/update_cycle.hpp"

namespace velmor {

struct UpdateLoopWaits {
  std::chrono::milliseconds first = std::chrono::seconds(60);
  std::chrono::milliseconds between = std::chrono::seconds(21600);  // from the end of a cycle
};

// The update task's body: never completes.
Task<void> run_update_loop(ApplicationHandle app, UpdateLoopWaits waits = {},
                           UpdateCycleTimeouts timeouts = {});

}  // namespace velmor
