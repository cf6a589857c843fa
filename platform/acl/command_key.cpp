/*
 * Builds and splits bridge command keys and produces the error texts for refused or unhandled
 * calls. command_key maps a manifest key and command to the key pages call. split_command_key
 * recovers the component and command from such a key for component commands.
 */
#include "platform/acl/command_key.hpp"

#include "platform/acl/permission_tables.hpp"

namespace velmor {

namespace {

constexpr std::string_view plugin_prefix = "plugin:";
constexpr std::string_view core_prefix = "core:";

}  // namespace

std::optional<ComponentCommand> split_command_key(std::string_view key) {
  if (!key.starts_with(plugin_prefix)) {
    return std::nullopt;
  }
  std::string_view rest = key.substr(plugin_prefix.size());
  const std::size_t bar = rest.find('|');
  if (bar == std::string_view::npos) {
    // A key with no "|" yields the whole remainder as component and an empty command.
    return ComponentCommand{rest, {}};
  }
  std::string_view command = rest.substr(bar + 1);
  // Text after a second "|" is dropped: "plugin:fs|read|x" gives component "fs" and command
  // "read".
  command = command.substr(0, command.find('|'));
  return ComponentCommand{rest.substr(0, bar), command};
}

std::string_view component_name(std::string_view manifest_key) {
  if (manifest_key.starts_with(core_prefix)) {
    manifest_key.remove_prefix(core_prefix.size());
  }
  return manifest_key;
}

std::string command_key(std::string_view manifest_key, std::string_view command) {
  // Application commands are keyed by their bare name, so they never carry the "plugin:" prefix
  // that split_command_key looks for.
  if (manifest_key == app_manifest_key) {
    return std::string(command);
  }
  std::string key(plugin_prefix);
  // Example: manifest "core:event" and command "emit" give "plugin:event|emit".
  key += component_name(manifest_key);
  key += '|';
  key += command;
  return key;
}

std::string command_not_allowed_text(std::string_view key) {
  std::string text = "Command ";
  text += key;
  text += " not allowed by ACL";
  return text;
}

std::string command_not_found_text(std::string_view key) {
  const auto split = split_command_key(key);
  std::string text = "Command ";
  // Component keys report only their command part, application keys the whole key.
  text += split ? split->command : key;
  text += " not found";
  return text;
}

}  // namespace velmor
