/*
 * Works out which update package fits this build from a 27-byte marker stored in the executable.
 * installer_kind reads the marker once, and installer_kind_from_marker turns it into a kind name.
 * platform_candidate_keys then builds the keys looked up in a release description, most specific
 * first.
 */
#include "platform/updater/platform_key.hpp"

#include <array>

#ifndef VELMOR_BUNDLE_MARKER
#define VELMOR_BUNDLE_MARKER "VELMOR_BUNDLE_TYPE:nsis____"
#endif

namespace velmor {
namespace {

constexpr std::string_view kMarkerPrefix = "VELMOR_BUNDLE_TYPE:";

// Kept in the executable and read through a volatile access, so that a patched
// field is what the program sees.
[[gnu::used]] volatile const char kBundleMarker[kBundleMarkerSize + 1] = VELMOR_BUNDLE_MARKER;
static_assert(sizeof(VELMOR_BUNDLE_MARKER) == kBundleMarkerSize + 1, "the marker text is 27 bytes");

}  // namespace

std::string_view installer_kind_from_marker(std::string_view marker) {
  // A size other than 27 or a different prefix gives "unknown" rather than an error.
  if (marker.size() != kBundleMarkerSize || !marker.starts_with(kMarkerPrefix)) return "unknown";
  std::string_view field = marker.substr(kMarkerPrefix.size());
  while (field.ends_with('_')) field.remove_suffix(1);
  for (std::string_view kind : {"deb", "rpm", "appimage", "msi", "nsis"}) {
    if (field == kind) return kind;
  }
  return "unknown";
}

std::string_view installer_kind() {
  // The copy is made once, on the first call, reading the marker one volatile byte at a time.
  static const std::array<char, kBundleMarkerSize> marker = [] {
    std::array<char, kBundleMarkerSize> copy{};
    for (std::size_t i = 0; i < kBundleMarkerSize; ++i) copy[i] = kBundleMarker[i];
    return copy;
  }();
  return installer_kind_from_marker(std::string_view(marker.data(), marker.size()));
}

std::vector<std::string> platform_candidate_keys(std::string_view target, std::string_view arch,
                                                 std::string_view kind) {
  const std::string base = std::string(target).append("-").append(arch);
  std::vector<std::string> keys;
  // For ("windows", "x86_64", "nsis") the keys are "windows-x86_64-nsis" then "windows-x86_64";
  // with "unknown" only the second.
  if (kind != "unknown") keys.push_back(std::string(base).append("-").append(kind));
  keys.push_back(base);
  return keys;
}

}  // namespace velmor
