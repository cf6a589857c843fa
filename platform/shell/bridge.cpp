#include "platform/shell/bridge.hpp"

#include <atomic>
#include <memory>

#include "config/app_context.hpp"
#include "platform/acl/command_access.hpp"
#include "platform/acl/command_key.hpp"
#include "platform/shell/bridge_protocol.hpp"
#include "platform/shell/main_thread.hpp"
#include "platform/shell/shell_state.hpp"

namespace velmor {

namespace {

// Runs `reply` on the main thread at most once, whichever thread answers.
// The reply is released on the main thread too, whichever thread lets the
// last copy go.
ComponentReply main_thread_reply(BridgeReply reply) {
  auto answered = std::make_shared<std::atomic<bool>>(false);
  std::shared_ptr<BridgeReply> shared_reply(new BridgeReply(std::move(reply)), [](BridgeReply* r) {
    run_on_main_thread([r] { delete r; });
  });
  return [answered, shared_reply](Result<JsonValue> result) {
    if (answered->exchange(true)) return;
    run_on_main_thread([shared_reply, result = std::move(result)]() mutable {
      (*shared_reply)(std::move(result));
    });
  };
}

std::shared_ptr<Component> find_component(const ShellState& state, std::string_view name) {
  for (const auto& component : state.components) {
    if (component->name() == name) return component;
  }
  return nullptr;
}

// Counted on the text, so that no over-deep value is ever built: copying or
// printing one recurses once per level.
bool text_nests_deeper_than(std::string_view json, std::size_t levels) {
  std::size_t depth = 0;
  bool in_string = false;
  bool escaped = false;
  for (char c : json) {
    if (in_string) {
      if (escaped) {
        escaped = false;
      } else if (c == '\\') {
        escaped = true;
      } else if (c == '"') {
        in_string = false;
      }
    } else if (c == '"') {
      in_string = true;
    } else if (c == '[' || c == '{') {
      if (++depth > levels) return true;
    } else if ((c == ']' || c == '}') && depth > 0) {
      --depth;
    }
  }
  return false;
}

}  // namespace

Result<JsonValue> parse_bridge_args(std::string_view args_json) {
  if (text_nests_deeper_than(args_json, kMaxBridgeArgsNesting)) {
    return ErrorValue("the arguments nest deeper than " + std::to_string(kMaxBridgeArgsNesting) +
                      " levels");
  }
  if (args_json.empty()) return JsonValue::object();
  auto args = read_json(args_json);
  if (!args && is_lone_surrogate_error(args.error())) {
    return ErrorValue("the arguments hold " + args.error().message());
  }
  if (!args) return ErrorValue("the arguments are not valid JSON: " + args.error().message());
  if (args->is_null()) return JsonValue::object();
  if (!args->is_object()) return ErrorValue("the arguments must be an object");
  return std::move(*args);
}

void dispatch_bridge_call(const ApplicationHandle& app, BridgeCall call, BridgeReply reply) {
  auto state = shell_state(app);
  const AppContext& context = *state->context;

  // The calling frame decides the origin. An address that does not parse is
  // nobody's, and a frame with an opaque origin holds content its page does
  // not trust: neither gets a grant.
  auto page = parse_url(call.frame_url);
  if (!page || call.frame_origin == kOpaqueOrigin) {
    reply(ErrorValue(command_not_allowed_text(call.key)));
    return;
  }
  CallOrigin origin = call_origin_for_page(*page, state->frontend_url(), false);
  auto grants = resolve_command_access(context.permission_tables, call.key, call.window_label,
                                       call.webview_label, origin);
  if (!grants) {
    reply(ErrorValue(command_not_allowed_text(call.key)));
    return;
  }

  auto parts = split_command_key(call.key);
  std::shared_ptr<Component> component = parts ? find_component(*state, parts->component) : nullptr;
  if (!component) {
    reply(ErrorValue(command_not_found_text(call.key)));
    return;
  }

  auto args = parse_bridge_args(call.args_json);
  if (!args) {
    reply(ErrorValue("Command " + call.key + ": " + args.error().message()));
    return;
  }

  ComponentCall component_call;
  component_call.command = std::string(parts->command);
  component_call.args = std::move(*args);
  component_call.grants = std::move(*grants);
  auto scope = context.permission_tables.global_scopes.find(parts->component);
  if (scope != context.permission_tables.global_scopes.end())
    component_call.global_scope = &scope->second;
  component_call.window_label = call.window_label;
  component_call.webview_label = call.webview_label;

  auto answer = main_thread_reply(reply);
  if (!component->handle(app, component_call, answer)) {
    answer(ErrorValue(command_not_found_text(call.key)));
  }
}

}  // namespace velmor
