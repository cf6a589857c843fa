#pragma once

// The compiled-in configuration record and the package details.

#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "config/window_record.hpp"
#include "platform/core/json.hpp"
#include "platform/semver/semantic_version.hpp"
#include "platform/url/url.hpp"

namespace velmor {

// Directive name to its sources, joined by single spaces.
using ContentPolicy = std::unordered_map<std::string, std::string>;
// Plugin-configuration sections by name.
using PluginSections = std::unordered_map<std::string, JsonValue>;

struct ConfigRecord {
  std::string product_name;
  std::string version;
  std::string identifier;
  std::vector<WindowRecord> window_list;
  ContentPolicy content_policy;
  ParsedUrl dev_url;
  ParsedUrl frontend_url;
  std::vector<std::string> bundle_icons;
  PluginSections plugins;
};

struct PackageDetails {
  std::string name;
  SemanticVersion version;
  std::string authors;
  std::string description;
  std::string package_name;
};

// The section `name` of `plugins`, or nullptr when absent.
const JsonValue* plugin_section(const PluginSections& plugins, std::string_view name);

}  // namespace velmor
