#pragma once

#include <filesystem>
#include <string_view>

#include "platform/core/error.hpp"

namespace velmor {

// The folder of an application's stores: the user's data folder, then
// `identifier`, then "stores" — apart from the web view's own data beside it,
// which no page store may reach.
Result<std::filesystem::path> store_data_folder(std::string_view identifier);

}  // namespace velmor
