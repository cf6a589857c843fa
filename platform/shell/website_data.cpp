/*
 * Builds the persistent WebKit context. Its website data and caches go in a webkit folder under
 * the user's data and cache folders for the identifier, and cookies go in SQLite. If either folder
 * cannot be found, its error is returned and no context is made.
 */
#include "platform/shell/website_data.hpp"

#include <webkit2/webkit2.h>

#include "platform/fs/xdg_folders.hpp"

namespace velmor {

Result<GOwned<WebKitWebContext>> make_persistent_web_context(std::string_view identifier) {
  auto data = user_data_folder();
  if (!data) return data.error();
  auto cache = user_cache_folder();
  if (!cache) return cache.error();
  // For identifier "app", data goes to <data>/app/webkit and caches to <cache>/app/webkit.
  const std::filesystem::path data_dir = *data / identifier / "webkit";
  const std::filesystem::path cache_dir = *cache / identifier / "webkit";

  // g_autoptr drops this function's reference to the manager on return, after the context has been
  // made from it.
  g_autoptr(WebKitWebsiteDataManager) manager = webkit_website_data_manager_new(
      "base-data-directory", data_dir.c_str(), "base-cache-directory", cache_dir.c_str(), nullptr);
  GOwned<WebKitWebContext> context(webkit_web_context_new_with_website_data_manager(manager));
  webkit_cookie_manager_set_persistent_storage(
      webkit_website_data_manager_get_cookie_manager(manager),
      (data_dir / "cookies.sqlite").c_str(), WEBKIT_COOKIE_PERSISTENT_STORAGE_SQLITE);
  return context;
}

}  // namespace velmor
