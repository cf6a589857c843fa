#pragma once

// Semantic Versioning 2.0.0: strict parsing, canonical text and precedence.

#include <compare>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/core/error.hpp"

namespace velmor {

struct SemanticVersion {
  std::uint64_t major = 0;
  std::uint64_t minor = 0;
  std::uint64_t patch = 0;
  std::vector<std::string> pre_release;  // identifiers after '-'
  std::vector<std::string> build;        // identifiers after '+'
};

// Parses the full SemVer 2.0.0 grammar; anything else is an error.
Result<SemanticVersion> parse_version(std::string_view text);

// Canonical text: "major.minor.patch[-pre.release][+build]".
std::string to_string(const SemanticVersion& version);

// Negative, zero or positive as a is lower than, equal to or greater than b.
// Order: major, minor, patch; a pre-release is lower than none; pre-release
// identifiers one by one; then no build is lower than a build, and builds
// compare like pre-release identifiers.
int compare_versions(const SemanticVersion& a, const SemanticVersion& b);

inline bool operator==(const SemanticVersion& a, const SemanticVersion& b) {
  return compare_versions(a, b) == 0;
}
inline std::strong_ordering operator<=>(const SemanticVersion& a, const SemanticVersion& b) {
  return compare_versions(a, b) <=> 0;
}

}  // namespace velmor
