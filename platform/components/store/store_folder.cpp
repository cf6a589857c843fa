#include "platform/components/store/store_folder.hpp"

#include <string>

namespace velmor {

Result<std::filesystem::path> store_data_folder(
    std::string_view identifier, const std::function<const char*(const char*)>& lookup) {
  if (identifier.empty() || identifier.find('/') != std::string_view::npos || identifier == "." ||
      identifier == "..") {
    return ErrorValue("the application identifier \"" + std::string(identifier) +
                      "\" is not a folder name");
  }
  const char* data_home = lookup("XDG_DATA_HOME");
  if (data_home != nullptr && data_home[0] == '/') {
    return std::filesystem::path(data_home) / identifier / "stores";
  }
  const char* home = lookup("HOME");
  if (home == nullptr || home[0] != '/') {
    return ErrorValue(
        "cannot find the user's data folder: neither XDG_DATA_HOME nor HOME is an absolute path");
  }
  return std::filesystem::path(home) / ".local" / "share" / identifier / "stores";
}

}  // namespace velmor
