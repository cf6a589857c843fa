#pragma once

// A shell component: initialised from its configuration section at start-up,
// then answers the bridge commands the permission tables let through to it.

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/app/application.hpp"
#include "platform/core/error.hpp"
#include "platform/core/json.hpp"

namespace velmor {

struct CommandGrant;
struct ScopeLists;

// One allowed bridge call as it reaches a component.
struct ComponentCall {
  std::string command;                       // the part of the key after "|"
  JsonValue args;                            // the page's arguments (an object)
  std::vector<const CommandGrant*> grants;   // the matching grants, in stored order
  const ScopeLists* global_scope = nullptr;  // the component's global scope, if any
  std::string window_label;
  std::string webview_label;
};

// Answers the page: a result value, or an error text.
using ComponentReply = std::function<void(Result<JsonValue>)>;

class Component {
 public:
  virtual ~Component() = default;

  // The component's name in command keys ("opener" in "plugin:opener|open_url").
  virtual std::string_view name() const = 0;

  // Called once by build_shell; `section` is its plugins section or null.
  // An error is a start-up failure.
  virtual Status initialize(const ApplicationHandle& app, const JsonValue* section) = 0;

  // Scripts the component adds to every page, after the context's page scripts.
  virtual std::vector<std::string> init_scripts() const { return {}; }

  // Handles one call; returns false when the component has no such command
  // (the shell then answers "Command <name> not found"). `reply` may be
  // called later, from any thread, exactly once.
  virtual bool handle(const ApplicationHandle& app, const ComponentCall& call,
                      ComponentReply reply) = 0;
};

}  // namespace velmor
