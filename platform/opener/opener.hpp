#pragma once

// The opener component's state: hands addresses and files to the system's
// default handler and shows files in the file manager. Callable from any thread.

#include <filesystem>
#include <string_view>

#include "platform/core/error.hpp"

namespace velmor {

class OpenerState {
 public:
  // An address (anything with a scheme) or a file path, opened with the
  // default application for it.
  Status open_with_system_handler(std::string_view text) const;

  // Shows the file selected in its folder through the session bus's
  // org.freedesktop.FileManager1; otherwise opens the folder.
  Status reveal_in_folder(const std::filesystem::path& path) const;
};

}  // namespace velmor
