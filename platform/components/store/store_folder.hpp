#pragma once

#include <filesystem>
#include <functional>
#include <string_view>

#include "platform/core/error.hpp"

namespace velmor {

// The folder of an application's stores: $XDG_DATA_HOME (when absolute) or
// $HOME/.local/share, then `identifier`, then "stores" — apart from the web
// view's own data beside it, which no page store may reach. `lookup` reads
// the environment.
Result<std::filesystem::path> store_data_folder(
    std::string_view identifier, const std::function<const char*(const char*)>& lookup);

}  // namespace velmor
