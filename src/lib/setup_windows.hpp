#pragma once

// The setup hook: builds every configured window with its handlers, then
// starts the update loop when the updater is enabled.

#include "platform/app/application.hpp"
#include "platform/core/error.hpp"

namespace velmor {

struct SetupHook {
  bool updater_enabled = false;
};

// Runs once on the main thread when the event loop is ready; any error is
// fatal to start-up.
Status setup_windows(const SetupHook& hook, const ApplicationHandle& app);

}  // namespace velmor
