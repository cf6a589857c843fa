/*
 * Exposes the deep-link address found among the start-up arguments as the "deep-link" component.
 * initialize reads the configured schemes, fails on an invalid section and records the first
 * matching argument once; get_current then answers that fixed result.
 */
#include "platform/components/deep_link/deep_link_component.hpp"

#include <optional>
#include <string>

#include "platform/components/deep_link/deep_link_schemes.hpp"

namespace velmor {

namespace {

class DeepLinkComponent final : public Component {
 public:
  std::string_view name() const override { return "deep-link"; }

  Status initialize(const ApplicationHandle& app, const JsonValue* section) override {
    auto schemes = deep_link_schemes(section);
    if (!schemes) return schemes.error();
    current_ = find_deep_link(app.arguments(), *schemes);
    return {};
  }

  bool handle(const ApplicationHandle&, const ComponentCall& call, ComponentReply reply) override {
    // Other commands return false and get no reply here.
    if (call.command != "get_current") return false;
    reply(current_ ? JsonValue::array({*current_}) : JsonValue(nullptr));
    return true;
  }

 private:
  std::optional<std::string> current_;  // fixed at start-up
};

}  // namespace

std::unique_ptr<Component> make_deep_link_component() {
  return std::make_unique<DeepLinkComponent>();
}

}  // namespace velmor
