#include "platform/fs/xdg_folders.hpp"

#include <glib.h>
#include <pwd.h>
#include <unistd.h>

#include <cstdlib>
#include <string>
#include <system_error>
#include <vector>

namespace velmor {

namespace {

bool is_absolute(const char* path) { return path != nullptr && path[0] == '/'; }

// The variable's folder when it is absolute, else `fallback` below home.
Result<std::filesystem::path> base_folder(const char* variable, const char* fallback) {
  if (const char* value = std::getenv(variable); is_absolute(value))
    return std::filesystem::path(value);
  auto home = home_folder();
  if (!home) return home.error();
  return *home / fallback;
}

}  // namespace

Result<std::filesystem::path> home_folder() {
  if (const char* home = std::getenv("HOME"); is_absolute(home)) return std::filesystem::path(home);
  passwd entry{};
  passwd* found = nullptr;
  std::vector<char> buffer(16384);
  if (::getpwuid_r(::getuid(), &entry, buffer.data(), buffer.size(), &found) == 0 && found &&
      is_absolute(found->pw_dir)) {
    return std::filesystem::path(found->pw_dir);
  }
  return ErrorValue("cannot find the home folder", ErrorKind::not_found);
}

Result<std::filesystem::path> user_data_folder() {
  return base_folder("XDG_DATA_HOME", ".local/share");
}

Result<std::filesystem::path> user_cache_folder() {
  return base_folder("XDG_CACHE_HOME", ".cache");
}

Result<std::filesystem::path> downloads_folder() {
  // GLib reads user-dirs.dirs once; read it again so that a folder the user
  // changes while the program runs applies to the next download.
  g_reload_user_special_dirs_cache();
  if (const gchar* configured = g_get_user_special_dir(G_USER_DIRECTORY_DOWNLOAD)) {
    return std::filesystem::path(configured);
  }

  auto home = home_folder();
  if (!home)
    return ErrorValue("cannot find the Downloads folder: no home folder", ErrorKind::not_found);
  std::filesystem::path fallback = *home / "Downloads";
  std::error_code error;
  std::filesystem::create_directories(fallback, error);
  if (error) {
    return ErrorValue("cannot create the Downloads folder " + fallback.string() + ": " +
                      error.message());
  }
  return fallback;
}

}  // namespace velmor
