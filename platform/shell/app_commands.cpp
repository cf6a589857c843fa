/*
 * Answers the "app" group's queries from the application's configuration record and from the
 * WebKitGTK library's version, replying once, synchronously, before `handle` returns true.
 */
#include <webkit2/webkit2.h>

#include <string>

#include "config/app_context.hpp"
#include "platform/shell/core_commands.hpp"

namespace velmor {

namespace {

class AppCommands : public Component {
 public:
  std::string_view name() const override { return "app"; }
  // The configuration section is ignored, so start-up never fails here.
  Status initialize(const ApplicationHandle&, const JsonValue*) override { return {}; }

  bool handle(const ApplicationHandle& app, const ComponentCall& call,
              ComponentReply reply) override {
    const ConfigRecord& config = app.context()->config;
    if (call.command == "name") {
      reply(JsonValue(config.product_name));
    } else if (call.command == "version") {
      reply(JsonValue(config.version));
    } else if (call.command == "identifier") {
      reply(JsonValue(config.identifier));
    } else if (call.command == "shell_version") {
      // The engine's major, minor and micro numbers, read from the loaded library at run time,
      // joined with dots.
      reply(JsonValue(std::to_string(webkit_get_major_version()) + "." +
                      std::to_string(webkit_get_minor_version()) + "." +
                      std::to_string(webkit_get_micro_version())));
    } else if (call.command == "bundle_type") {
      reply(JsonValue(nullptr));
    } else if (call.command == "supports_multiple_windows") {
      reply(JsonValue(true));
    } else {
      // An unknown command leaves `reply` uncalled, so the shell can answer "not found".
      return false;
    }
    return true;
  }
};

}  // namespace

std::unique_ptr<Component> make_app_commands() { return std::make_unique<AppCommands>(); }

}  // namespace velmor
