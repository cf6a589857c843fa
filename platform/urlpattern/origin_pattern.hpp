#pragma once

// Remote origin patterns of permission grants.

#include <memory>
#include <string>
#include <string_view>

#include "platform/core/error.hpp"
#include "platform/url/url.hpp"
#include "platform/urlpattern/url_pattern.hpp"

namespace velmor {

// A compiled origin pattern with a copy of its text. Immutable; share it
// through std::shared_ptr<const OriginPattern>.
class OriginPattern {
 public:
  OriginPattern(std::string source, UrlPattern pattern)
      : source_(std::move(source)), pattern_(std::move(pattern)) {}

  const std::string& source() const { return source_; }
  const UrlPattern& pattern() const { return pattern_; }

 private:
  std::string source_;
  UrlPattern pattern_;
};

// Parses `text` as a URL pattern constructor string; an absent or empty
// search or hash becomes "*", and an absent, empty or "/" pathname "*".
Result<std::shared_ptr<const OriginPattern>> compile_origin_pattern(std::string_view text);

// Whether the pattern matches the URL; an error when the match gives up,
// which must never count as a match.
Result<bool> origin_pattern_accepts(const OriginPattern& pattern, const ParsedUrl& url);

}  // namespace velmor
