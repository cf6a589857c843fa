/*
 * Gives ShellState its accessors: the frontend address comes from the context's configuration,
 * windows are looked up by label, and shell_state fetches the registered state.
 */
#include "platform/shell/shell_state.hpp"

#include "config/app_context.hpp"

namespace velmor {

const ParsedUrl& ShellState::frontend_url() const { return context->config.frontend_url; }

ShellWindow* ShellState::find_window(std::string_view label) {
  auto found = windows.find(label);
  // The std::less<> comparator lets a string_view find a key without building a string. The
  // pointer is invalid once that label is erased.
  return found == windows.end() ? nullptr : &found->second;
}

std::shared_ptr<ShellState> shell_state(const ApplicationHandle& app) {
  return app.component_state<ShellState>();
}

}  // namespace velmor
