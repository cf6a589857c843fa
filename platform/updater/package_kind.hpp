#pragma once

#include <cstdint>
#include <span>

#include "platform/core/error.hpp"

namespace velmor {

enum class PackageKind { zip, installer_exe, msi };

// Tells the package kind by its first bytes.
Result<PackageKind> detect_package_kind(std::span<const std::uint8_t> bytes);

}  // namespace velmor
