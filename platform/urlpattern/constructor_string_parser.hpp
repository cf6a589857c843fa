#pragma once

// Splitting a URL pattern constructor string into its components.

#include <string_view>

#include "platform/core/error.hpp"
#include "platform/urlpattern/url_pattern_init.hpp"

namespace velmor::urlpattern_detail {

Result<UrlPatternInit> parse_constructor_string(std::string_view input);

}  // namespace velmor::urlpattern_detail
