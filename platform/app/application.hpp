#pragma once

// The running application as the shell and its tasks see it: a cloneable,
// reference-counted handle, usable without any window.

#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <typeindex>
#include <vector>

#include "platform/core/error.hpp"

namespace velmor {

struct AppContext;
class TaskRuntime;

struct ApplicationSetup {
  std::shared_ptr<const AppContext> context;  // may be null in headless tests
  std::shared_ptr<TaskRuntime> runtime;       // null: a runtime of its own
  std::vector<std::string> arguments;         // command line without the program path
  std::function<void()> restart;              // restart_app; default: re-exec this program
};

class ApplicationHandle {
 public:
  static ApplicationHandle create(ApplicationSetup setup);

  // clone_application_handle
  ApplicationHandle clone() const { return *this; }

  TaskRuntime& runtime() const;
  const AppContext* context() const;
  const std::vector<std::string>& arguments() const;

  // Registers a component's state; one per type.
  template <class State>
  void manage(std::shared_ptr<State> state) const {
    manage_erased(typeid(State), std::move(state));
  }
  // component_state: the registered state, or null.
  template <class State>
  std::shared_ptr<State> component_state() const {
    return std::static_pointer_cast<State>(state_erased(typeid(State)));
  }

  // Work that must run before the process ends without unwinding (an
  // installer taking over, a restart), such as flushing pending saves. The
  // end may not come (an installer that does not start): a clean-up leaves
  // its component working, and runs again before the next attempt.
  void add_exit_cleanup(std::function<void()> cleanup) const;
  // Runs the registered clean-ups in registration order.
  void cleanup_before_exit() const;

  // Runs the clean-ups, then restarts the program.
  [[noreturn]] void restart() const;

 private:
  struct Shared;
  explicit ApplicationHandle(std::shared_ptr<Shared> shared);
  void manage_erased(std::type_index type, std::shared_ptr<void> state) const;
  std::shared_ptr<void> state_erased(std::type_index type) const;

  std::shared_ptr<Shared> shared_;
};

template <class State>
std::shared_ptr<State> component_state(const ApplicationHandle& app) {
  return app.component_state<State>();
}

inline ApplicationHandle clone_application_handle(const ApplicationHandle& app) {
  return app.clone();
}

[[noreturn]] void restart_app(const ApplicationHandle& app);

}  // namespace velmor
