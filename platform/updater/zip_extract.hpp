#pragma once

#include <cstdint>
#include <filesystem>
#include <span>

#include "platform/core/error.hpp"

namespace velmor {

// Unpacks a ZIP archive held in memory into `folder` (an existing, empty
// folder). Every entry name is checked first: absolute names, ".." components
// and links are refused, and then nothing is extracted.
Status extract_zip(std::span<const std::uint8_t> archive, const std::filesystem::path& folder);

}  // namespace velmor
