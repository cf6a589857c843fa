#include "platform/fs/xdg_folders.hpp"

#include <pwd.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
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

std::string_view without_leading_blanks(std::string_view text) {
  while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
  return text;
}

// The folder one line of user-dirs.dirs gives XDG_DOWNLOAD_DIR, read by GLib's
// rules: blanks may surround the name and the "="; the value runs from its
// opening double quote to the line's last one and is taken as written;
// "$HOME" at its start stands for the home folder, otherwise it must be
// absolute; one trailing "/" is dropped.
std::optional<std::filesystem::path> download_folder_of_line(std::string_view line) {
  constexpr std::string_view kName = "XDG_DOWNLOAD_DIR";
  line = without_leading_blanks(line);
  if (!line.starts_with(kName)) return std::nullopt;
  line = without_leading_blanks(line.substr(kName.size()));
  if (!line.starts_with('=')) return std::nullopt;
  line = without_leading_blanks(line.substr(1));
  if (!line.starts_with('"')) return std::nullopt;
  line.remove_prefix(1);
  const bool below_home = line.starts_with("$HOME");
  if (below_home) {
    line.remove_prefix(5);
  } else if (!line.starts_with('/')) {
    return std::nullopt;
  }
  const std::size_t closing = line.rfind('"');
  if (closing == std::string_view::npos) return std::nullopt;
  std::string_view value = line.substr(0, closing);
  if (value.size() > 1 && value.ends_with('/')) value.remove_suffix(1);
  if (!below_home) return std::filesystem::path(value);

  auto home = home_folder();
  if (!home) return std::nullopt;
  while (value.starts_with('/')) value.remove_prefix(1);
  if (value.empty()) return *home;
  return *home / value;
}

// The folder user-dirs.dirs names last for downloads; nullopt when it names
// none or cannot be read. Each call reads the file afresh.
std::optional<std::filesystem::path> read_configured_download_folder() {
  auto config = base_folder("XDG_CONFIG_HOME", ".config");
  if (!config) return std::nullopt;
  std::ifstream file(*config / "user-dirs.dirs", std::ios::binary);
  if (!file) return std::nullopt;
  std::string text((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
  // As a C string: the text ends at a NUL byte.
  text.resize(std::min(text.find('\0'), text.size()));

  std::optional<std::filesystem::path> found;
  std::string_view rest = text;
  while (!rest.empty()) {
    const std::size_t end = std::min(rest.find('\n'), rest.size());
    if (auto folder = download_folder_of_line(rest.substr(0, end))) found = std::move(folder);
    rest.remove_prefix(std::min(end + 1, rest.size()));
  }
  return found;
}

// The configured folder; once one was read, it stays while the file names
// none (as while the file is being rewritten).
std::optional<std::filesystem::path> configured_download_folder() {
  static std::mutex mutex;
  static std::optional<std::filesystem::path> last;
  std::optional<std::filesystem::path> read = read_configured_download_folder();
  std::lock_guard lock(mutex);
  if (read) last = read;
  return last;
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
  if (auto configured = configured_download_folder()) return std::move(*configured);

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
