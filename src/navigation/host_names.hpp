#pragma once

#include <string>
#include <string_view>

#include "platform/core/ascii.hpp"

namespace velmor {

// `host` without one trailing "." and with its ASCII letters lowered.
std::string normalize_host(std::string_view host);

// True when `host` ends with "." + `parent` and has at least one character
// before that dot; `parent` itself is not its own subdomain.
bool is_proper_subdomain(std::string_view host, std::string_view parent);

// `host` equals `domain` or is a proper subdomain of it.
bool is_inside_domain(std::string_view host, std::string_view domain);

}  // namespace velmor
