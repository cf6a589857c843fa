#pragma once

// Page files embedded in the executable, by path. The program shows a remote
// web application, so its table is empty.

#include <map>
#include <string>
#include <string_view>

namespace velmor {

struct AssetTable {
  std::map<std::string, std::string, std::less<>> files;

  // The file at `path`, or nullptr.
  const std::string* find(std::string_view path) const {
    const auto it = files.find(path);
    return it == files.end() ? nullptr : &it->second;
  }
};

}  // namespace velmor
