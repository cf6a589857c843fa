#include "platform/shell/website_data.hpp"

#include <webkit2/webkit2.h>

#include <string>

namespace velmor {

GOwned<WebKitWebContext> make_persistent_web_context(std::string_view identifier) {
  std::string id(identifier);
  g_autofree gchar* data_dir =
      g_build_filename(g_get_user_data_dir(), id.c_str(), "webkit", nullptr);
  g_autofree gchar* cache_dir =
      g_build_filename(g_get_user_cache_dir(), id.c_str(), "webkit", nullptr);
  g_autoptr(WebKitWebsiteDataManager) manager = webkit_website_data_manager_new(
      "base-data-directory", data_dir, "base-cache-directory", cache_dir, nullptr);
  GOwned<WebKitWebContext> context(webkit_web_context_new_with_website_data_manager(manager));

  g_autofree gchar* cookies = g_build_filename(data_dir, "cookies.sqlite", nullptr);
  webkit_cookie_manager_set_persistent_storage(
      webkit_website_data_manager_get_cookie_manager(manager), cookies,
      WEBKIT_COOKIE_PERSISTENT_STORAGE_SQLITE);
  return context;
}

}  // namespace velmor
