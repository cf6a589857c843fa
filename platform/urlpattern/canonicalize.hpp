/*
 * Declares one canonicalizer per URL component. Each takes a raw component string and returns its
 * canonical form or an error. canonicalize_port can also take the protocol, so that a port that is
 * the default for that scheme canonicalizes to an empty string.
 */
#pragma once

// Canonicalization of URL components (the encoding callbacks of URL patterns).

#include <optional>
#include <string>
#include <string_view>

#include "platform/core/error.hpp"

namespace velmor::urlpattern_detail {

Result<std::string> canonicalize_protocol(std::string_view value);
Result<std::string> canonicalize_username(std::string_view value);
Result<std::string> canonicalize_password(std::string_view value);
Result<std::string> canonicalize_hostname(std::string_view value);
Result<std::string> canonicalize_ipv6_hostname(std::string_view value);
Result<std::string> canonicalize_port(std::string_view value,
                                      std::optional<std::string_view> protocol = std::nullopt);
Result<std::string> canonicalize_pathname(std::string_view value);
Result<std::string> canonicalize_opaque_pathname(std::string_view value);
Result<std::string> canonicalize_search(std::string_view value);
Result<std::string> canonicalize_hash(std::string_view value);

}  // namespace velmor::urlpattern_detail
