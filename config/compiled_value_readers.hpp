#pragma once

// Readers of single compiled-in values, shared by start-up and the build-time
// check. Every error names the build variable the value comes from.

#include <string_view>

#include "platform/core/error.hpp"
#include "platform/core/json.hpp"
#include "platform/url/url.hpp"

namespace velmor {

// `origin` as the address of its root ("/"). It must be an http(s) origin,
// scheme "://" host [":" port], written as the URL parser writes origins.
Result<ParsedUrl> read_origin(std::string_view variable, std::string_view origin);

// An http(s) address.
Result<ParsedUrl> read_http_address(std::string_view variable, std::string_view text);

// A domain name written as hosts of parsed URLs are (ASCII, lower case, valid
// DNS labels) and without a trailing dot, so that it can equal such hosts.
Status check_domain(std::string_view variable, std::string_view domain);

// JSON text, as the program's JSON reader takes it (no comments, no trailing
// commas).
Result<JsonValue> read_json_text(std::string_view variable, std::string_view text);

}  // namespace velmor
