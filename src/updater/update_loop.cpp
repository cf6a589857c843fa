/*
 * Waits first, then runs update cycles forever with a pause after each one, printing failures on
 * standard error.
 */
#include "src/updater/update_loop.hpp"

#include "platform/core/printable_line.hpp"

namespace velmor {

Task<void> run_update_loop(ApplicationHandle app, UpdateLoopWaits waits,
                           UpdateCycleTimeouts timeouts) {
  co_await sleep_for(waits.first);
  while (true) {
    {
      const Status cycle = co_await check_and_prompt(app, timeouts);
      // A failed cycle is reported and the loop goes on.
      if (!cycle) print_error_line("update check failed: " + cycle.error().message());
    }
    co_await sleep_for(waits.between);
  }
}

}  // namespace velmor
