#pragma once

#include <chrono>

#include "platform/app/application.hpp"
#include "platform/core/error.hpp"
#include "platform/runtime/task.hpp"

namespace velmor {

struct UpdateCycleTimeouts {
  std::chrono::milliseconds check = std::chrono::seconds(30);
  std::chrono::milliseconds download = std::chrono::seconds(1200);
};

// One update cycle: check, download and verify, ask, install.
Task<Status> check_and_prompt(const ApplicationHandle& app, UpdateCycleTimeouts timeouts = {});

}  // namespace velmor
