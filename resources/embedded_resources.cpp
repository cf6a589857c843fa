/*
 * Reads files compiled into the executable's GResource bundle, each addressed by a fixed prefix
 * plus the file's relative path.
 */
#include "resources/embedded_resources.hpp"

#include <gio/gio.h>

extern "C" GResource* velmor_bundle_get_resource(void);

namespace velmor {

namespace {

constexpr std::string_view bundle_prefix = "/ai/velmor/chat/";

}  // namespace

std::string embedded_resource_path(std::string_view file) {
  std::string path(bundle_prefix);
  path += file;
  return path;
}

Result<std::string> read_embedded_resource(std::string_view path) {
  const std::string key(path);
  GError* error = nullptr;
  GBytes* bytes = g_resource_lookup_data(velmor_bundle_get_resource(), key.c_str(),
                                         G_RESOURCE_LOOKUP_FLAGS_NONE, &error);
  if (bytes == nullptr) {
    // The failure is built before g_clear_error frees the GError whose message it reads.
    ErrorValue failure(error != nullptr ? error->message : "cannot read " + key,
                       ErrorKind::not_found);
    g_clear_error(&error);
    return failure;
  }
  gsize size = 0;
  const auto* data = static_cast<const char*>(g_bytes_get_data(bytes, &size));
  // The bytes are copied into a string before the GBytes reference is dropped; a null data pointer
  // yields empty content.
  std::string content(data != nullptr ? data : "", size);
  g_bytes_unref(bytes);
  return content;
}

}  // namespace velmor
