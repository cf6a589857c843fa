#pragma once

// The platform this build updates: target, architecture and installer kind.

#include <string>
#include <string_view>
#include <vector>

namespace velmor {

inline constexpr std::string_view kUpdateTarget = "windows";
inline constexpr std::string_view kUpdateArch = "x86_64";

// The 27-byte marker text is "VELMOR_BUNDLE_TYPE:" followed by an 8-byte
// field holding the kind, padded with '_'. The packaging step rewrites the
// field in the executable.
inline constexpr std::size_t kBundleMarkerSize = 27;

// "deb", "rpm", "appimage", "msi", "nsis", or "unknown".
std::string_view installer_kind_from_marker(std::string_view marker);
// The kind recorded in this executable.
std::string_view installer_kind();

// target-arch-kind (left out for "unknown"), then target-arch.
std::vector<std::string> platform_candidate_keys(std::string_view target, std::string_view arch,
                                                 std::string_view kind);

}  // namespace velmor
