#include "platform/shell/web_process/bridge_call_parameters.hpp"

#include <cstddef>
#include <cstring>

#include "platform/shell/bridge_protocol.hpp"

namespace velmor {

namespace {

// The UTF-16 length of UTF-8 text. The module links none of the program's
// libraries, so it counts for itself.
std::size_t utf16_length(const char* text, std::size_t size) {
  std::size_t units = 0;
  for (std::size_t i = 0; i < size; ++i) {
    const auto byte = static_cast<unsigned char>(text[i]);
    if ((byte & 0xC0) != 0x80) ++units;
    if (byte >= 0xF0) ++units;
  }
  return units;
}

// A string value as the shell reads it. Its UTF-8 text holds it exactly
// unless the conversion stopped at or replaced a lone surrogate: text that is
// shorter than the value, or holds U+FFFD, goes as the JSON literal instead,
// where a lone surrogate stands escaped.
GVariant* string_bytes(JSCValue* value, char* form) {
  if (!jsc_value_is_string(value)) {
    const bool absent = jsc_value_is_undefined(value) || jsc_value_is_null(value);
    *form = absent ? kAbsentForm : kNotAStringForm;
    return g_variant_new_from_data(G_VARIANT_TYPE_BYTESTRING, nullptr, 0, TRUE, nullptr, nullptr);
  }
  g_autoptr(GBytes) bytes = jsc_value_to_string_as_bytes(value);
  gsize size = 0;
  const auto* text = static_cast<const char*>(g_bytes_get_data(bytes, &size));
  g_autoptr(JSCValue) length = jsc_value_object_get_property(value, "length");
  const bool exact =
      utf16_length(text, size) == static_cast<std::size_t>(jsc_value_to_double(length)) &&
      (size == 0 || g_strstr_len(text, static_cast<gssize>(size), "\xEF\xBF\xBD") == nullptr);
  if (exact) {
    *form = kTextForm;
    return g_variant_new_from_bytes(G_VARIANT_TYPE_BYTESTRING, bytes, TRUE);
  }
  *form = kJsonLiteralForm;
  char* json = jsc_value_to_json(value, 0);
  g_autoptr(GBytes) literal = g_bytes_new_take(json, json == nullptr ? 0 : std::strlen(json));
  return g_variant_new_from_bytes(G_VARIANT_TYPE_BYTESTRING, literal, TRUE);
}

}  // namespace

GVariant* bridge_call_parameters(const char* url, const char* origin, JSCValue* command,
                                 JSCValue* args) {
  char command_form = 0;
  char args_form = 0;
  GVariant* command_bytes = string_bytes(command, &command_form);
  GVariant* args_bytes = string_bytes(args, &args_form);
  return g_variant_new("(ssy@ayy@ay)", url, origin, command_form, command_bytes, args_form,
                       args_bytes);
}

}  // namespace velmor
