/*
 * Implements the shared application handle. create fills one heap-held Shared record, and every
 * copy of the handle, clone included, points at that same record. The record holds fixed start-up
 * data (context, task runtime, arguments, restart hook) beside mutable state behind one mutex:
 * type-keyed component states and the exit clean-ups. restart runs the clean-ups first, then
 * either the supplied hook followed by an immediate exit, or a re-exec of the running executable.
 */
#include "platform/app/application.hpp"

#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <unordered_map>

#include "platform/runtime/task.hpp"

namespace velmor {

struct ApplicationHandle::Shared {
  std::shared_ptr<const AppContext> context;
  std::shared_ptr<TaskRuntime> runtime;
  std::vector<std::string> arguments;
  std::function<void()> restart;

  std::mutex mutex;
  std::unordered_map<std::type_index, std::shared_ptr<void>> states;
  std::vector<std::function<void()>> exit_cleanups;
};

namespace {

// Replaces this process with a new run of the same program and arguments.
[[noreturn]] void exec_self(const std::vector<std::string>& arguments) {
  // The kernel's link to the running executable is the exec target. argv[0] keeps the name the
  // process was started under. The arguments are copied because argv needs writable char pointers.
  std::string self = "/proc/self/exe";
  std::vector<char*> argv;
  std::string program = program_invocation_name;
  argv.push_back(program.data());
  std::vector<std::string> copies = arguments;
  for (auto& argument : copies) argv.push_back(argument.data());
  argv.push_back(nullptr);
  // exec discards unflushed stdio buffers, so all output streams are flushed first.
  std::fflush(nullptr);
  ::execv(self.c_str(), argv.data());
  // execv returns only on failure.
  std::perror("cannot restart the application");
  std::_Exit(1);
}

}  // namespace

ApplicationHandle::ApplicationHandle(std::shared_ptr<Shared> shared) : shared_(std::move(shared)) {}

ApplicationHandle ApplicationHandle::create(ApplicationSetup setup) {
  auto shared = std::make_shared<Shared>();
  shared->context = std::move(setup.context);
  shared->runtime = setup.runtime ? std::move(setup.runtime) : std::make_shared<TaskRuntime>();
  shared->arguments = std::move(setup.arguments);
  shared->restart = std::move(setup.restart);
  return ApplicationHandle(std::move(shared));
}

TaskRuntime& ApplicationHandle::runtime() const { return *shared_->runtime; }

const AppContext* ApplicationHandle::context() const { return shared_->context.get(); }

const std::vector<std::string>& ApplicationHandle::arguments() const { return shared_->arguments; }

void ApplicationHandle::manage_erased(std::type_index type, std::shared_ptr<void> state) const {
  std::lock_guard lock(shared_->mutex);
  // try_emplace keeps the first state registered for a type; later ones for the same type are
  // dropped.
  shared_->states.try_emplace(type, std::move(state));
}

std::shared_ptr<void> ApplicationHandle::state_erased(std::type_index type) const {
  std::lock_guard lock(shared_->mutex);
  auto found = shared_->states.find(type);
  return found == shared_->states.end() ? nullptr : found->second;
}

void ApplicationHandle::add_exit_cleanup(std::function<void()> cleanup) const {
  std::lock_guard lock(shared_->mutex);
  shared_->exit_cleanups.push_back(std::move(cleanup));
}

void ApplicationHandle::cleanup_before_exit() const {
  std::vector<std::function<void()>> cleanups;
  {
    std::lock_guard lock(shared_->mutex);
    // Copied so the clean-ups run without the mutex held. A clean-up may then call back into this
    // handle, even to add another clean-up, without deadlocking; one added during the run is not
    // part of this run.
    cleanups = shared_->exit_cleanups;
  }
  for (auto& cleanup : cleanups) cleanup();
}

void ApplicationHandle::restart() const {
  cleanup_before_exit();
  if (shared_->restart) {
    shared_->restart();
    // _Exit ends the process without unwinding and without exit handlers, which is why the
    // clean-ups ran first.
    std::_Exit(0);
  }
  exec_self(shared_->arguments);
}

void restart_app(const ApplicationHandle& app) { app.restart(); }

}  // namespace velmor
