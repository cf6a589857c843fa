/*
 * Turns the module's call parameters into a BridgeCall and a result into the reply's bytes.
 * read_bridge_message checks the parameter type, unpacks the six fields and passes each command or
 * arguments text through exact_text, which decodes its form. A lone surrogate keeps its own error
 * text; every other fault collapses to one "malformed bridge call" error.
 */
#include "platform/shell/bridge_message.hpp"

#include <memory>
#include <string>

#include "platform/core/utf8.hpp"
#include "platform/shell/bridge_protocol.hpp"

namespace velmor {

namespace {

constexpr const char* kMalformed = "malformed bridge call";

std::string_view bytes_of(GVariant* bytes) {
  gsize size = 0;
  // Element size 1 reads the bytes as they are; with no elements the data pointer may be null, so
  // an empty view is returned instead.
  const void* data = g_variant_get_fixed_array(bytes, &size, 1);
  return size == 0 ? std::string_view() : std::string_view(static_cast<const char*>(data), size);
}

// One string of the call, as the module sent it: its UTF-8 text, or its JSON
// literal when UTF-8 could not hold it, where a lone surrogate is the error.
Result<std::string> exact_text(char form, GVariant* bytes) {
  const std::string_view data = bytes_of(bytes);
  if (form == kTextForm) {
    // Text form must already be valid UTF-8, or the call is malformed.
    if (!is_valid_utf8(data)) return ErrorValue(kMalformed);
    return std::string(data);
  }
  // Any other form, the not-a-string form included, is malformed.
  if (form != kJsonLiteralForm) return ErrorValue(kMalformed);
  // Surrogates are looked for in the literal before parsing, so the error can say where one
  // stands.
  if (auto lone = find_lone_surrogate_in_literal(data)) return ErrorValue(std::move(*lone));
  auto exact = read_json(data);
  // The literal must parse to a JSON string; its decoded text is moved out.
  if (!exact || !exact->is_string()) return ErrorValue(kMalformed);
  return std::move(exact->get_ref<std::string&>());
}

}  // namespace

Result<BridgeCall> read_bridge_message(GVariant* parameters) {
  const ErrorValue malformed(kMalformed);
  // The type is checked first, since the unpacking below needs exactly this shape.
  if (parameters == nullptr ||
      !g_variant_is_of_type(parameters, G_VARIANT_TYPE(kBridgeCallParameters))) {
    return malformed;
  }
  const char* url = nullptr;
  const char* origin = nullptr;
  guchar command_form = 0;
  guchar args_form = 0;
  g_autoptr(GVariant) command_bytes = nullptr;
  g_autoptr(GVariant) args_bytes = nullptr;
  // The "&s" strings borrow from `parameters` and are copied into the call below; the "@ay"
  // children are new references, released by g_autoptr.
  g_variant_get(parameters, "(&s&sy@ayy@ay)", &url, &origin, &command_form, &command_bytes,
                &args_form, &args_bytes);

  auto key = exact_text(static_cast<char>(command_form), command_bytes);
  if (!key) {
    // Only a lone surrogate keeps its own text; the command then reads, for example, "the command
    // holds a lone surrogate ...".
    if (!is_lone_surrogate_error(key.error())) return malformed;
    return key.error().with_prefix("the command holds ");
  }
  BridgeCall call{.frame_url = url,
                  .frame_origin = origin,
                  .key = std::move(*key),
                  .args_json = {},
                  .window_label = {},
                  .webview_label = {}};
  // Absent arguments leave args_json empty, which parse_bridge_args turns into an empty object.
  if (args_form == kAbsentForm) return call;
  auto args = exact_text(static_cast<char>(args_form), args_bytes);
  if (!args) {
    if (!is_lone_surrogate_error(args.error())) return malformed;
    return ErrorValue("the arguments hold " + args.error().message() + " of their text");
  }
  call.args_json = std::move(*args);
  return call;
}

GVariant* bridge_answer_bytes(const Result<JsonValue>& result) {
  auto json = std::make_unique<std::string>();
  if (result) {
    *json = "{\"ok\":";
    append_json(*json, result.value());
  } else {
    *json = "{\"error\":";
    // The error text is written as a JSON string, so quotes and control characters in it are
    // escaped.
    append_json(*json, JsonValue(result.error().message()));
  }
  *json += '}';
  // The bytes are handed over without a copy, with the string that holds them.
  std::string* owned = json.release();
  // The GBytes frees the string when its last reference goes; the local reference is dropped on
  // return while the variant keeps its own.
  g_autoptr(GBytes) bytes = g_bytes_new_with_free_func(
      owned->data(), owned->size(), [](gpointer text) { delete static_cast<std::string*>(text); },
      owned);
  return g_variant_new_from_bytes(G_VARIANT_TYPE_BYTESTRING, bytes, TRUE);
}

}  // namespace velmor
