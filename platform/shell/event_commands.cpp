/*
 * Serves the "event" group: listen and unlisten keep listener records in the shell state's event
 * registry, and emit and emit_to send a payload to the registered listeners through send_event.
 * Delivery goes to each listener's web view, and a per-listener callback removes that listener
 * again through a weak reference, so a pending callback does not keep the state alive.
 */
#include <memory>
#include <string>

#include "platform/shell/core_commands.hpp"
#include "platform/shell/shell_state.hpp"
#include "platform/shell/web_view.hpp"

namespace velmor {

namespace {

// Missing or non-string members give an empty string, so an absent name and an empty one are
// refused alike.
std::string text_member(const JsonValue& args, std::string_view key) {
  const JsonValue* value = json_member(args, key);
  return value != nullptr && value->is_string() ? value->get<std::string>() : std::string();
}

// The web view label named by an emit_to target: a label, or {label}.
std::string target_label(const JsonValue& args) {
  const JsonValue* target = json_member(args, "target");
  // No target, or a target with no string label, gives an empty label, which emit_to refuses.
  if (target == nullptr) return {};
  if (target->is_string()) return target->get<std::string>();
  return text_member(*target, "label");
}

// Each listener gets the event once, in its own document; a listener whose
// document is gone is dropped.
void send_event(const std::shared_ptr<ShellState>& state, const std::string& event,
                const JsonValue& payload, const std::string& label) {
  std::weak_ptr<ShellState> weak_state = state;
  for (const auto& listener : state->events.listeners(event, label)) {
    // A listener whose web view is no longer found is skipped for this event but stays registered.
    ShellWindow* window = state->find_window(listener.webview_label);
    if (window == nullptr) continue;
    // The message carries the listener's document token and handler number, so the page can route
    // it to the right callback.
    JsonValue message{{"event", event},
                      {"id", listener.id},
                      {"document", listener.document},
                      {"handler", listener.handler},
                      {"payload", payload}};
    // The callback copies the event name and id; if the shell state has already gone, it does
    // nothing.
    deliver_page_event(window->web_view, message, [weak_state, event, id = listener.id] {
      if (auto owner = weak_state.lock()) owner->events.unlisten(event, id);
    });
  }
}

class EventCommands : public Component {
 public:
  std::string_view name() const override { return "event"; }
  Status initialize(const ApplicationHandle&, const JsonValue*) override { return {}; }

  bool handle(const ApplicationHandle& app, const ComponentCall& call,
              ComponentReply reply) override {
    auto state = shell_state(app);
    // The name is read before the command is known; an unknown command still returns false first.
    std::string event = text_member(call.args, "event");
    if (call.command != "listen" && call.command != "unlisten" && call.command != "emit" &&
        call.command != "emit_to") {
      return false;
    }
    // Every command, unlisten included, needs a non-empty event name.
    if (event.empty()) {
      reply(ErrorValue("the event name must be a non-empty string"));
      return true;
    }
    const JsonValue* payload = json_member(call.args, "payload");
    // A missing payload is sent as null; a present one is copied for delivery.
    JsonValue data = payload != nullptr ? *payload : JsonValue(nullptr);
    if (call.command == "listen") {
      const JsonValue* handler = json_member(call.args, "handler");
      // Only an unsigned integer is accepted, so negative or fractional handlers are refused.
      if (handler == nullptr || !handler->is_number_unsigned()) {
        reply(ErrorValue("listen needs a numeric handler"));
        return true;
      }
      std::string document = text_member(call.args, "document");
      if (document.empty()) {
        reply(ErrorValue("listen needs the token of the listening document"));
        return true;
      }
      // The reply is the id the registry assigns, which a later unlisten passes as eventId.
      reply(JsonValue(state->events.listen(event, call.webview_label, std::move(document),
                                           handler->get<std::uint64_t>())));
    } else if (call.command == "unlisten") {
      const JsonValue* id = json_member(call.args, "eventId");
      // A missing or non-numeric eventId is ignored and the reply is still null.
      if (id != nullptr && id->is_number_unsigned())
        state->events.unlisten(event, id->get<std::uint64_t>());
      reply(JsonValue(nullptr));
    } else if (call.command == "emit") {
      send_event(state, event, data, {});
      reply(JsonValue(nullptr));
    } else {
      // The target is either a plain label string or an object with a label member.
      std::string label = target_label(call.args);
      if (label.empty()) {
        reply(ErrorValue("emit_to needs a target label"));
        return true;
      }
      send_event(state, event, data, label);
      reply(JsonValue(nullptr));
    }
    return true;
  }
};

}  // namespace

std::unique_ptr<Component> make_event_commands() { return std::make_unique<EventCommands>(); }

}  // namespace velmor
