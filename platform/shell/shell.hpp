#pragma once

// The desktop shell on GTK 3 and WebKitGTK: components, the setup hook, the
// main-thread event loop.

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/app/application.hpp"
#include "platform/core/error.hpp"
#include "platform/shell/component.hpp"

namespace velmor {

struct AppContext;

// Called once on the main thread when the event loop is ready.
using SetupCallback = std::function<Status(const ApplicationHandle&)>;

class ShellBuilder {
 public:
  std::vector<std::unique_ptr<Component>> components;
  SetupCallback setup;
};

ShellBuilder shell_builder_new();

// Registers `component` after those added before it.
void add_component(ShellBuilder& builder, std::unique_ptr<Component> component);

// Replaces the builder's default (empty) setup hook.
void set_setup_hook(ShellBuilder& builder, SetupCallback hook);

class Shell {
 public:
  ApplicationHandle app;
  SetupCallback setup;
};

// Initialises GTK and every component from its plugins section; a component's
// error is the result. `arguments` are the application's: the command line
// without the program.
Result<Shell> build_shell(ShellBuilder builder, std::shared_ptr<const AppContext> context,
                          std::vector<std::string> arguments);

// Builds the windows marked `create`, runs the setup hook, then the GTK main
// loop until the last window closes; SIGTERM, SIGHUP and SIGINT close them
// all. A failing hook ends the process with "Failed to setup app: " and the error.
[[noreturn]] void run_shell(Shell shell);

}  // namespace velmor
