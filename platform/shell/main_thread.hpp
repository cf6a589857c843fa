#pragma once

// Hands work to the thread that runs the GTK main loop.

#include <functional>

namespace velmor {

// Runs `task` at once when called on the thread that runs the main loop
// (while it runs); otherwise queues it for that loop. Callable from any thread.
void run_on_main_thread(std::function<void()> task);

}  // namespace velmor
