#include "platform/shell/website_data.hpp"

#include <webkit2/webkit2.h>

#include <string>

namespace velmor {

WebKitWebContext* make_persistent_web_context(std::string_view identifier) {
  std::string id(identifier);
  gchar* data_dir = g_build_filename(g_get_user_data_dir(), id.c_str(), "webkit", nullptr);
  gchar* cache_dir = g_build_filename(g_get_user_cache_dir(), id.c_str(), "webkit", nullptr);
  WebKitWebsiteDataManager* manager = webkit_website_data_manager_new(
      "base-data-directory", data_dir, "base-cache-directory", cache_dir, nullptr);
  WebKitWebContext* context = webkit_web_context_new_with_website_data_manager(manager);

  gchar* cookies = g_build_filename(data_dir, "cookies.sqlite", nullptr);
  webkit_cookie_manager_set_persistent_storage(
      webkit_website_data_manager_get_cookie_manager(manager), cookies,
      WEBKIT_COOKIE_PERSISTENT_STORAGE_SQLITE);
  g_free(cookies);
  g_object_unref(manager);
  g_free(cache_dir);
  g_free(data_dir);
  return context;
}

}  // namespace velmor
