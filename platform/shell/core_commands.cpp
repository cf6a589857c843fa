/*
 * Builds the four built-in groups, in the order app, event, path, window.
 */
#include "platform/shell/core_commands.hpp"

namespace velmor {

std::vector<std::unique_ptr<Component>> make_core_commands() {
  std::vector<std::unique_ptr<Component>> groups;
  groups.push_back(make_app_commands());
  groups.push_back(make_event_commands());
  groups.push_back(make_path_commands());
  groups.push_back(make_window_commands());
  return groups;
}

}  // namespace velmor
