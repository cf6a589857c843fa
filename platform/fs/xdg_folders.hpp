#pragma once

// The user's folders where the XDG conventions place them: the one place the
// program asks for its data, cache and Downloads folders. Each call reads the
// environment afresh.

#include <filesystem>

#include "platform/core/error.hpp"

namespace velmor {

// $HOME when it is absolute, else the home folder of the password database.
Result<std::filesystem::path> home_folder();

// $XDG_DATA_HOME when it is absolute, else $HOME/.local/share.
Result<std::filesystem::path> user_data_folder();

// $XDG_CACHE_HOME when it is absolute, else $HOME/.cache.
Result<std::filesystem::path> user_cache_folder();

// XDG_DOWNLOAD_DIR of user-dirs.dirs (in $XDG_CONFIG_HOME when it is
// absolute, else $HOME/.config), read as GLib reads it and again at each
// call, but never created; where none is configured $HOME/Downloads, created
// when missing. Once a folder has been read, a file that names none keeps it
// until the process ends. Safe to call from any thread.
Result<std::filesystem::path> downloads_folder();

}  // namespace velmor
