#include "platform/opener/opener.hpp"

#include <gio/gio.h>

#include <memory>
#include <mutex>
#include <string>
#include <system_error>

namespace velmor {

namespace {

// GIO's default-application lookups share process-wide caches.
std::mutex& gio_mutex() {
  static std::mutex mutex;
  return mutex;
}

struct GErrorFree {
  void operator()(GError* e) const { g_error_free(e); }
};
using ErrorPtr = std::unique_ptr<GError, GErrorFree>;

struct GFree {
  void operator()(gchar* p) const { g_free(p); }
};
using CharPtr = std::unique_ptr<gchar, GFree>;

std::string file_uri(const std::filesystem::path& path) {
  GFile* file = g_file_new_for_path(path.c_str());
  CharPtr uri(g_file_get_uri(file));
  g_object_unref(file);
  return uri.get();
}

Status launch_default_for_uri(const std::string& uri) {
  GError* raw = nullptr;
  gboolean launched;
  {
    std::lock_guard lock(gio_mutex());
    launched = g_app_info_launch_default_for_uri(uri.c_str(), nullptr, &raw);
  }
  ErrorPtr error(raw);
  if (!launched)
    return ErrorValue(error ? error->message : "cannot open with the default application");
  return {};
}

Status show_items(const std::filesystem::path& path) {
  GError* raw = nullptr;
  GDBusConnection* bus = g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, &raw);
  ErrorPtr error(raw);
  if (!bus) return ErrorValue(error ? error->message : "no session bus");

  std::string uri = file_uri(path);
  const gchar* uris[] = {uri.c_str(), nullptr};
  raw = nullptr;
  GVariant* reply = g_dbus_connection_call_sync(
      bus, "org.freedesktop.FileManager1", "/org/freedesktop/FileManager1",
      "org.freedesktop.FileManager1", "ShowItems", g_variant_new("(^ass)", uris, ""), nullptr,
      G_DBUS_CALL_FLAGS_NONE, -1, nullptr, &raw);
  error.reset(raw);
  g_object_unref(bus);
  if (!reply) return ErrorValue(error ? error->message : "ShowItems failed");
  g_variant_unref(reply);
  return {};
}

}  // namespace

Status OpenerState::open_with_system_handler(std::string_view text) const {
  std::string owned(text);
  if (g_uri_peek_scheme(owned.c_str()) != nullptr) return launch_default_for_uri(owned);
  std::error_code error;
  std::filesystem::path path = std::filesystem::absolute(owned, error);
  if (error) return ErrorValue("cannot open " + owned + ": " + error.message());
  return launch_default_for_uri(file_uri(path));
}

Status OpenerState::reveal_in_folder(const std::filesystem::path& path) const {
  if (show_items(path)) return {};
  return launch_default_for_uri(file_uri(path.parent_path()));
}

}  // namespace velmor
