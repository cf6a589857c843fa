#pragma once

// Processing of a URL pattern dictionary, for patterns or for inputs.

#include "platform/core/error.hpp"
#include "platform/urlpattern/url_pattern_init.hpp"

namespace velmor::urlpattern_detail {

enum class InitType { pattern, url };

// `defaults` gives the starting values of the result's components.
Result<UrlPatternInit> process_init(const UrlPatternInit& init, InitType type,
                                    const UrlPatternInit& defaults);

}  // namespace velmor::urlpattern_detail
