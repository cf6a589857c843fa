/*
 * Sets up the updater at start-up. initialize parses the component's configuration section, fills
 * a shared UpdaterState with the package name, version and launch arguments, and hands it to the
 * application to manage. handle takes no command.
 */
#include "platform/updater/updater_component.hpp"

#include "config/app_context.hpp"
#include "platform/updater/updater.hpp"

namespace velmor {

Status UpdaterComponent::initialize(const ApplicationHandle& app, const JsonValue* section) {
  auto config = read_updater_config(section);
  // A malformed section fails start-up, and then no state is registered.
  if (!config) return config.error();
  auto state = std::make_shared<UpdaterState>();
  state->config = std::move(*config);
  // Without an app context, the name and current version stay empty.
  if (const AppContext* context = app.context()) {
    state->app_name = context->package.name;
    state->current_version = context->package.version;
  }
  state->arguments = app.arguments();
  app.manage(std::move(state));
  return {};
}

bool UpdaterComponent::handle(const ApplicationHandle&, const ComponentCall&, ComponentReply) {
  return false;
}

std::unique_ptr<Component> make_updater_component() { return std::make_unique<UpdaterComponent>(); }

}  // namespace velmor
