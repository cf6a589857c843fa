/*
 * Classifies a downloaded package by comparing its leading bytes with fixed prefixes, tried in
 * order: four prefixes for zip, one two-byte prefix for an installer executable, then one
 * eight-byte prefix for MSI. Anything else is an error.
 */
#include "platform/updater/package_kind.hpp"

#include <algorithm>
#include <array>

namespace velmor {
namespace {

template <std::size_t N>
bool starts_with(std::span<const std::uint8_t> bytes, const std::array<std::uint8_t, N>& prefix) {
  // False when the data is shorter than the prefix, so no byte past the end is read.
  return bytes.size() >= N && std::equal(prefix.begin(), prefix.end(), bytes.begin());
}

}  // namespace

Result<PackageKind> detect_package_kind(std::span<const std::uint8_t> bytes) {
  const ErrorValue invalid("invalid updater binary format");
  // Fewer than two bytes cannot match even the shortest prefix; it gets the same error as an
  // unknown prefix.
  if (bytes.size() < 2) return invalid;
  if (starts_with(bytes, std::array<std::uint8_t, 4>{0x50, 0x4B, 0x03, 0x04}) ||
      starts_with(bytes, std::array<std::uint8_t, 4>{0x50, 0x4B, 0x05, 0x06}) ||
      starts_with(bytes, std::array<std::uint8_t, 4>{0x50, 0x4B, 0x07, 0x08}) ||
      starts_with(bytes,
                  std::array<std::uint8_t, 8>{0x50, 0x4B, 0x30, 0x30, 0x50, 0x4B, 0x03, 0x04})) {
    return PackageKind::zip;
  }
  if (starts_with(bytes, std::array<std::uint8_t, 2>{0x4D, 0x5A}))
    return PackageKind::installer_exe;
  if (starts_with(bytes,
                  std::array<std::uint8_t, 8>{0xD0, 0xCF, 0x11, 0xE0, 0xA1, 0xB1, 0x1A, 0xE1})) {
    return PackageKind::msi;
  }
  return invalid;
}

}  // namespace velmor
