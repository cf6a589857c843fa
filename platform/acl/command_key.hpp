#pragma once

// Bridge command keys: "plugin:<component>|<command>" for component commands,
// the bare name for application commands.

#include <optional>
#include <string>
#include <string_view>

namespace velmor {

struct ComponentCommand {
  std::string_view component;  // between "plugin:" and the first "|"
  std::string_view command;    // after that "|", up to a further "|"
};

// The component and command of a component key; nullopt for an application
// command key (one that does not begin "plugin:").
std::optional<ComponentCommand> split_command_key(std::string_view key);

// A manifest's component name: its key without a leading "core:".
std::string_view component_name(std::string_view manifest_key);

// The key under which pages call `command` of the manifest `manifest_key`.
std::string command_key(std::string_view manifest_key, std::string_view command);

// "Command <key> not allowed by ACL": the refusal of a call the tables deny.
std::string command_not_allowed_text(std::string_view key);
// "Command <name> not found": an allowed call that no handler answers; the
// name is the command part of a component key, or the whole application key.
std::string command_not_found_text(std::string_view key);

}  // namespace velmor
