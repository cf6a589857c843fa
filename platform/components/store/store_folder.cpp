/*
 * Picks the folder of an application's stores inside the user's data folder, refusing identifiers
 * that are not one folder name.
 */
#include "platform/components/store/store_folder.hpp"

#include <string>

#include "platform/fs/xdg_folders.hpp"

namespace velmor {

Result<std::filesystem::path> store_data_folder(std::string_view identifier) {
  if (identifier.empty() || identifier.find('/') != std::string_view::npos || identifier == "." ||
      identifier == "..") {
    // Rejecting "/", "." and ".." keeps the result exactly one level below the data folder.
    return ErrorValue("the application identifier \"" + std::string(identifier) +
                      "\" is not a folder name");
  }
  auto data = user_data_folder();
  if (!data) return ErrorValue("cannot find the user's data folder: " + data.error().message());
  return *data / identifier / "stores";
}

}  // namespace velmor
