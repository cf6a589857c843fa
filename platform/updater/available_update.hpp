#pragma once

// What the updater component's check hands to the update cycle, and the
// client setup the check runs with.

#include <chrono>
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "platform/semver/semantic_version.hpp"
#include "platform/updater/updater_config.hpp"

namespace velmor {

using Headers = std::vector<std::pair<std::string, std::string>>;

struct AvailableUpdate {
  std::string version;  // canonical text of the release's version
  std::string download_url;
  std::string signature;  // base64 minisign signature file
  std::optional<std::string> notes;
  std::optional<std::string> pub_date;
  std::optional<std::chrono::milliseconds> download_timeout;

  // Kept for download, verification and installation.
  UpdaterConfig config;
  std::string app_name;
  std::vector<std::string> arguments;  // command line without the program path
  SemanticVersion current_version;
  Headers headers;
  std::function<void()> before_exit;  // the shell's clean-up before the process ends
};

struct UpdateClient {
  std::vector<std::string> endpoints;
  std::string pubkey;
  SemanticVersion current_version;
  std::string target;
  std::string arch;
  std::string installer_kind;
  std::optional<std::chrono::milliseconds> timeout;
  Headers headers;

  UpdaterConfig config;
  std::string app_name;
  std::vector<std::string> arguments;
  std::function<void()> before_exit;
};

}  // namespace velmor
