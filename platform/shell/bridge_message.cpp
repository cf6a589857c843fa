#include "platform/shell/bridge_message.hpp"

#include <optional>
#include <string>

namespace velmor {

namespace {

// The text of a string value. Read through its JSON form: the plain UTF-8
// conversion stops at a NUL or a lone surrogate, which would cut the text.
std::optional<std::string> string_of(JSCValue* value) {
  if (!jsc_value_is_string(value)) return std::nullopt;
  g_autofree char* json = jsc_value_to_json(value, 0);
  if (json == nullptr) return std::nullopt;
  auto text = read_json(json);
  if (!text || !text->is_string()) return std::nullopt;
  return text->get<std::string>();
}

std::optional<std::string> string_member(JSCValue* object, const char* name) {
  g_autoptr(JSCValue) member = jsc_value_object_get_property(object, name);
  return string_of(member);
}

}  // namespace

Result<BridgeCall> read_bridge_message(JSCValue* message) {
  const ErrorValue malformed("malformed bridge call");
  if (!jsc_value_is_object(message)) return malformed;
  auto url = string_member(message, "url");
  auto origin = string_member(message, "origin");
  auto key = string_member(message, "command");
  if (!url || !origin || !key) return malformed;
  BridgeCall call{.frame_url = std::move(*url),
                  .frame_origin = std::move(*origin),
                  .key = std::move(*key),
                  .args_json = {},
                  .window_label = {},
                  .webview_label = {}};
  g_autoptr(JSCValue) args = jsc_value_object_get_property(message, "args");
  if (!jsc_value_is_undefined(args) && !jsc_value_is_null(args)) {
    auto text = string_of(args);
    if (!text) return malformed;
    call.args_json = std::move(*text);
  }
  return call;
}

JSCValue* bridge_reply_value(JSCContext* context, const Result<JsonValue>& result) {
  JsonValue answer =
      result ? JsonValue{{"ok", result.value()}} : JsonValue{{"error", result.error().message()}};
  std::string json = answer.dump(-1, ' ', false, JsonValue::error_handler_t::replace);
  return jsc_value_new_from_json(context, json.c_str());
}

}  // namespace velmor
