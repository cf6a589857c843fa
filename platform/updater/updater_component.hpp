#pragma once

#include <memory>

#include "platform/shell/component.hpp"

namespace velmor {

// The "updater" component: reads its section at start-up and registers the
// UpdaterState that the update cycle works with. The permission tables grant
// none of its bridge commands.
class UpdaterComponent : public Component {
 public:
  std::string_view name() const override { return "updater"; }
  Status initialize(const ApplicationHandle& app, const JsonValue* section) override;
  bool handle(const ApplicationHandle& app, const ComponentCall& call,
              ComponentReply reply) override;
};

std::unique_ptr<Component> make_updater_component();

}  // namespace velmor
