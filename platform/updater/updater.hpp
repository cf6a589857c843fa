#pragma once

// The updater component's operations: check for a newer release, download
// and verify its package, install it.

#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/app/application.hpp"
#include "platform/core/error.hpp"
#include "platform/runtime/task.hpp"
#include "platform/semver/semantic_version.hpp"
#include "platform/updater/available_update.hpp"
#include "platform/updater/package_buffer.hpp"
#include "platform/updater/package_signature.hpp"
#include "platform/updater/updater_config.hpp"

namespace velmor {

// User-Agent of every updater request: the component's name and version.
std::string_view updater_user_agent();

// What the component knows about the running application.
struct UpdaterState {
  UpdaterConfig config;
  std::string app_name;
  SemanticVersion current_version;
  std::vector<std::string> arguments;  // command line without the program path
};

struct UpdaterBuilder {
  UpdaterState state;
  std::optional<std::chrono::milliseconds> timeout;
  std::string_view installer_kind;
  // The application's clean-up, run right before the installer starts.
  std::function<void()> before_exit;
};

// A client setup from the component's state on `app`.
Result<UpdaterBuilder> updater_builder(const ApplicationHandle& app);
Result<UpdateClient> updater_build(UpdaterBuilder builder);

// The endpoint address with its placeholders filled in.
std::string endpoint_address(std::string_view endpoint, const UpdateClient& client);

// A newer release, nothing, or the error.
Task<Result<std::optional<AvailableUpdate>>> updater_check(const UpdateClient& client);

// The verified package.
Task<Result<PackageBuffer>> updater_download(const AvailableUpdate& update);

// Verifies again and starts the installer; the process then ends with code 0.
// Returns only on failure.
Status updater_install(const AvailableUpdate& update, std::span<const std::uint8_t> package);

}  // namespace velmor
