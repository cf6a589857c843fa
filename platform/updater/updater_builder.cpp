/*
 * Assembles an UpdateClient from the UpdaterState that the application has registered.
 * updater_builder looks that state up and pairs it with the installer kind and an exit hook that
 * runs the application's cleanup. updater_build copies the endpoints, key and version into the
 * client before it moves the remaining state across.
 */
#include "platform/updater/platform_key.hpp"
#include "platform/updater/updater.hpp"

#ifndef VELMOR_UPDATER_VERSION
// Builds that define no version still produce a well-formed user agent, velmor-updater/0.0.0.
#define VELMOR_UPDATER_VERSION "0.0.0"
#endif

namespace velmor {

// The two literals join at compile time into one static string, so the returned view stays valid.
std::string_view updater_user_agent() { return "velmor-updater/" VELMOR_UPDATER_VERSION; }

Result<UpdaterBuilder> updater_builder(const ApplicationHandle& app) {
  auto state = app.component_state<UpdaterState>();
  if (!state) return ErrorValue("the updater component is not registered");
  // The timeout starts unset, and the exit hook captures app by value so it can still run after
  // this function returns.
  return UpdaterBuilder{*state, std::nullopt, installer_kind(),
                        [app] { app.cleanup_before_exit(); }};
}

Result<UpdateClient> updater_build(UpdaterBuilder builder) {
  UpdateClient client;
  client.endpoints = builder.state.config.endpoints;
  client.pubkey = builder.state.config.pubkey;
  client.current_version = builder.state.current_version;
  client.target = std::string(kUpdateTarget);
  client.arch = std::string(kUpdateArch);
  client.installer_kind = std::string(builder.installer_kind);
  client.timeout = builder.timeout;
  // The config is moved only after endpoints and pubkey were copied out of it; moving it earlier
  // would leave those copies reading a moved-from value.
  client.config = std::move(builder.state.config);
  client.app_name = std::move(builder.state.app_name);
  client.arguments = std::move(builder.state.arguments);
  client.before_exit = std::move(builder.before_exit);
  return client;
}

}  // namespace velmor
