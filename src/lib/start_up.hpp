#pragma once

// Start-up: the application context on its own thread, the components, the
// setup hook, then the shell's event loop.

namespace velmor {

// Runs the program with main's arguments. Never returns. Exit code 101 when
// the context thread cannot be created, when building the context fails and
// when building the shell fails.
[[noreturn]] void run(int argc, char** argv);

}  // namespace velmor
