#include "platform/shell/bridge_message.hpp"

#include <optional>
#include <string>

#include "platform/core/utf8.hpp"

namespace velmor {

namespace {

constexpr std::string_view kReplacementCharacter = "\xEF\xBF\xBD";
constexpr const char* kMalformed = "malformed bridge call";

// The UTF-16 length of a string value.
std::size_t js_length(JSCValue* value) {
  g_autoptr(JSCValue) length = jsc_value_object_get_property(value, "length");
  return static_cast<std::size_t>(jsc_value_to_double(length));
}

// The text of a string value, exactly. A lone surrogate, which UTF-8 cannot
// hold, is the error (as read_json words it). The UTF-8 conversion keeps a
// NUL but stops at (or replaces) a lone surrogate: text that is shorter than
// the value or holds U+FFFD is checked through the value's JSON form, where
// a lone surrogate stands escaped.
Result<std::string> exact_text(JSCValue* value) {
  g_autoptr(GBytes) bytes = jsc_value_to_string_as_bytes(value);
  std::string text;
  if (bytes != nullptr) {
    gsize size = 0;
    const auto* data = static_cast<const char*>(g_bytes_get_data(bytes, &size));
    if (size > 0) text.assign(data, size);
  }
  if (utf16_length(text) == js_length(value) &&
      text.find(kReplacementCharacter) == std::string::npos) {
    return text;
  }
  g_autofree char* json = jsc_value_to_json(value, 0);
  if (json == nullptr) return ErrorValue("the string has no JSON form");
  if (auto lone = find_lone_surrogate_in_literal(json)) return ErrorValue(std::move(*lone));
  auto exact = read_json(json);
  if (!exact || !exact->is_string()) return ErrorValue("the string has no JSON form");
  return std::move(exact->get_ref<std::string&>());
}

std::optional<std::string> relay_member(JSCValue* object, const char* name) {
  g_autoptr(JSCValue) member = jsc_value_object_get_property(object, name);
  if (!jsc_value_is_string(member)) return std::nullopt;
  auto text = exact_text(member);
  if (!text) return std::nullopt;
  return std::move(*text);
}

// The object form: each member read on its own, so that a lone surrogate can
// be placed.
Result<BridgeCall> read_object_message(JSCValue* message) {
  const ErrorValue malformed(kMalformed);
  auto url = relay_member(message, "url");
  auto origin = relay_member(message, "origin");
  if (!url || !origin) return malformed;

  g_autoptr(JSCValue) command = jsc_value_object_get_property(message, "command");
  if (!jsc_value_is_string(command)) return malformed;
  auto key = exact_text(command);
  if (!key) {
    if (!is_lone_surrogate_error(key.error())) return malformed;
    return key.error().with_prefix("the command holds ");
  }

  BridgeCall call{.frame_url = std::move(*url),
                  .frame_origin = std::move(*origin),
                  .key = std::move(*key),
                  .args_json = {},
                  .window_label = {},
                  .webview_label = {}};
  g_autoptr(JSCValue) args = jsc_value_object_get_property(message, "args");
  if (!jsc_value_is_undefined(args) && !jsc_value_is_null(args)) {
    if (!jsc_value_is_string(args)) return malformed;
    auto text = exact_text(args);
    if (!text) {
      if (!is_lone_surrogate_error(text.error())) return malformed;
      return ErrorValue("the arguments hold " + text.error().message() + " of their text");
    }
    call.args_json = std::move(*text);
  }
  return call;
}

// The text form: the head line {url, origin, command}, then the arguments.
Result<BridgeCall> read_text_message(JSCValue* message) {
  const ErrorValue malformed(kMalformed);
  auto text = exact_text(message);
  if (!text) return malformed;
  std::size_t line_end = text->find('\n');
  if (line_end == std::string::npos) return malformed;
  auto head = read_json(std::string_view(*text).substr(0, line_end));
  if (!head) return malformed;
  const std::string* url = json_string_member(*head, "url");
  const std::string* origin = json_string_member(*head, "origin");
  const std::string* command = json_string_member(*head, "command");
  if (url == nullptr || origin == nullptr || command == nullptr) return malformed;
  BridgeCall call{.frame_url = *url,
                  .frame_origin = *origin,
                  .key = *command,
                  .args_json = std::move(*text),
                  .window_label = {},
                  .webview_label = {}};
  call.args_json.erase(0, line_end + 1);
  return call;
}

}  // namespace

Result<BridgeCall> read_bridge_message(JSCValue* message) {
  if (jsc_value_is_string(message)) return read_text_message(message);
  if (jsc_value_is_object(message)) return read_object_message(message);
  return ErrorValue(kMalformed);
}

JSCValue* bridge_reply_value(JSCContext* context, const Result<JsonValue>& result) {
  std::string json;
  if (result) {
    json = "{\"ok\":";
    append_json(json, result.value());
  } else {
    json = "{\"error\":";
    append_json(json, JsonValue(result.error().message()));
  }
  json += '}';
  // The value is made from the bytes before they go.
  g_autoptr(GBytes) bytes = g_bytes_new_static(json.data(), json.size());
  return jsc_value_new_string_from_bytes(context, bytes);
}

}  // namespace velmor
