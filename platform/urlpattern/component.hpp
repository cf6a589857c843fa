#pragma once

// One compiled component of a URL pattern.

#include <string>
#include <string_view>
#include <vector>

#include "platform/core/error.hpp"
#include "platform/urlpattern/ecmascript_regex.hpp"
#include "platform/urlpattern/pattern_parser.hpp"

namespace velmor::urlpattern_detail {

struct Component {
  std::string pattern_string;  // normalized
  EcmaRegex regex;
  std::vector<std::string> group_names;
  bool has_regexp_groups = false;
};

Result<Component> compile_component(std::string_view input, const EncodingCallback& encode,
                                    const PatternOptions& options);

// Whether the protocol component matches any special scheme; an error when
// a match gives up.
Result<bool> matches_special_scheme(const Component& protocol);

inline PatternOptions default_options() { return {}; }
inline PatternOptions hostname_options() { return {".", "", false}; }
inline PatternOptions pathname_options() { return {"/", "/", false}; }

}  // namespace velmor::urlpattern_detail
