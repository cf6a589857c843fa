#pragma once

// The JSON release description an update endpoint answers with.

#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/core/error.hpp"
#include "platform/core/json.hpp"
#include "platform/semver/semantic_version.hpp"

namespace velmor {

struct ReleasePlatform {
  std::string url;  // absolute address
  std::string signature;
};

struct ReleaseDescription {
  SemanticVersion version;
  std::optional<std::string> notes;
  std::optional<std::string> pub_date;  // RFC 3339 text, validated
  // With "platforms": its entries; without: the top-level url and signature.
  std::optional<std::map<std::string, ReleasePlatform, std::less<>>> platforms;
  ReleasePlatform fallback;
};

Result<ReleaseDescription> read_release_description(const JsonValue& json);

// Checks an RFC 3339 date-time ("2026-12-13T10:00:00Z", "...+01:00").
Status check_rfc3339(std::string_view text);

// The platform entry for the first candidate key present; without
// "platforms", the top-level entry.
Result<ReleasePlatform> choose_platform(const ReleaseDescription& release,
                                        const std::vector<std::string>& candidate_keys);

}  // namespace velmor
