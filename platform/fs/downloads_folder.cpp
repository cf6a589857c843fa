/*
 * Finds the user's downloads folder. The home folder comes from HOME or, failing that, from the
 * password database. XDG_DOWNLOAD_DIR is then read from user-dirs.dirs in the config folder, which
 * is XDG_CONFIG_HOME when that is absolute and ~/.config otherwise. A configured path is returned
 * without being checked or created. Only when no usable entry exists is ~/Downloads created and
 * returned.
 */
#include <pwd.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <optional>
#include <system_error>

#include "platform/fs/file.hpp"

namespace velmor {

namespace {

std::optional<std::filesystem::path> home_folder() {
  if (const char* home = std::getenv("HOME"); home && *home) return std::filesystem::path(home);
  if (const passwd* entry = ::getpwuid(::getuid()); entry && entry->pw_dir && *entry->pw_dir) {
    return std::filesystem::path(entry->pw_dir);
  }
  return std::nullopt;
}

std::filesystem::path config_folder(const std::filesystem::path& home) {
  // A relative XDG_CONFIG_HOME is ignored, so home/.config is used in its place.
  if (const char* config = std::getenv("XDG_CONFIG_HOME"); config && *config && config[0] == '/') {
    return config;
  }
  return home / ".config";
}

// The value of XDG_DOWNLOAD_DIR in a user-dirs.dirs file: a double-quoted
// "$HOME/..." or absolute path, backslash escapes allowed.
std::optional<std::filesystem::path> configured_download_dir(const std::filesystem::path& file,
                                                             const std::filesystem::path& home) {
  // A file that cannot be opened yields no lines and so no value.
  std::ifstream in(file);
  std::string line;
  // Each usable line overwrites found, so the last XDG_DOWNLOAD_DIR entry in the file wins.
  std::optional<std::filesystem::path> found;
  while (std::getline(in, line)) {
    std::string_view rest = line;
    while (!rest.empty() && (rest.front() == ' ' || rest.front() == '\t')) rest.remove_prefix(1);
    constexpr std::string_view key = "XDG_DOWNLOAD_DIR";
    if (!rest.starts_with(key)) continue;
    rest.remove_prefix(key.size());
    while (!rest.empty() && (rest.front() == ' ' || rest.front() == '\t')) rest.remove_prefix(1);
    if (!rest.starts_with('=')) continue;
    rest.remove_prefix(1);
    while (!rest.empty() && (rest.front() == ' ' || rest.front() == '\t')) rest.remove_prefix(1);
    if (!rest.starts_with('"')) continue;
    rest.remove_prefix(1);

    std::string value;
    bool closed = false;
    for (std::size_t i = 0; i < rest.size(); ++i) {
      // A backslash takes the next character literally, a quote included. A backslash as the last
      // character is kept, but it leaves the value unclosed.
      if (rest[i] == '\\' && i + 1 < rest.size()) {
        value.push_back(rest[++i]);
      } else if (rest[i] == '"') {
        closed = true;
        break;
      } else {
        value.push_back(rest[i]);
      }
    }
    // A line without a closing quote is skipped; any text after the closing quote is ignored.
    if (!closed) continue;
    if (value.starts_with("$HOME")) {
      std::string_view tail = std::string_view(value).substr(5);
      // $HOME must be followed by a slash or the end, so "$HOMEx" is refused. "$HOME//Dl" becomes
      // home/Dl, and both "$HOME" and "$HOME/" become home itself.
      if (!tail.empty() && tail.front() != '/') continue;
      while (tail.starts_with('/')) tail.remove_prefix(1);
      found = tail.empty() ? home : home / std::string(tail);
    } else if (value.starts_with('/')) {
      found = std::filesystem::path(value);
    }
  }
  return found;
}

}  // namespace

Result<std::filesystem::path> downloads_folder() {
  std::optional<std::filesystem::path> home = home_folder();
  if (!home)
    return ErrorValue("cannot find the Downloads folder: no home folder", ErrorKind::not_found);

  if (auto configured = configured_download_dir(config_folder(*home) / "user-dirs.dirs", *home)) {
    return *configured;
  }

  std::filesystem::path fallback = *home / "Downloads";
  std::error_code error;
  // create_directories reports no error when the folder already exists.
  std::filesystem::create_directories(fallback, error);
  if (error) {
    return ErrorValue("cannot create the Downloads folder " + fallback.string() + ": " +
                      error.message());
  }
  return fallback;
}

}  // namespace velmor
