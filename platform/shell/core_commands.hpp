#pragma once

// The shell's built-in command groups that pages reach as "plugin:app|...",
// "plugin:event|...", "plugin:path|..." and "plugin:window|...". The menu,
// tray, image, resources and webview groups are not built: their commands
// answer "Command <name> not found".

#include <memory>
#include <vector>

#include "platform/shell/component.hpp"

namespace velmor {

// app: name, version, identifier, shell_version (the WebKitGTK version),
//   bundle_type (null: not installed from a package), supports_multiple_windows.
std::unique_ptr<Component> make_app_commands();
// event: listen {event, handler} -> id; unlisten {event, eventId};
//   emit {event, payload}; emit_to {target: label | {label}, event, payload}.
std::unique_ptr<Component> make_event_commands();
// path: resolve_directory {directory, path?}; resolve {paths}; normalize {path};
//   join {paths}; dirname, extname, basename {path, ext?}, is_absolute {path}.
std::unique_ptr<Component> make_path_commands();
// window queries, each with an optional {label} (default: the calling window).
std::unique_ptr<Component> make_window_commands();

std::vector<std::unique_ptr<Component>> make_core_commands();

}  // namespace velmor
