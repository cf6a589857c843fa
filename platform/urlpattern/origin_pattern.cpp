/*
 * Turns origin pattern text into a shared, compiled UrlPattern and tests parsed URLs against it.
 * Compilation parses the constructor string, widens an unset or empty search, hash and pathname so
 * they match anything, then builds the pattern. Acceptance hands the URL's record to the pattern's
 * test.
 */
#include "platform/urlpattern/origin_pattern.hpp"

#include "platform/urlpattern/constructor_string_parser.hpp"

namespace velmor {

Result<std::shared_ptr<const OriginPattern>> compile_origin_pattern(std::string_view text) {
  const auto error = [text](const std::string& reason) {
    return ErrorValue("invalid origin pattern \"" + std::string(text) + "\": " + reason);
  };
  auto init = urlpattern_detail::parse_constructor_string(text);
  if (!init) return error(init.error().message());
  // A pattern without a scheme is rejected rather than given a default one.
  if (!init->protocol) return error("it names no scheme");
  if (!init->search || init->search->empty()) init->search = "*";
  if (!init->hash || init->hash->empty()) init->hash = "*";
  if (!init->pathname || init->pathname->empty() || *init->pathname == "/") init->pathname = "*";
  auto pattern = UrlPattern::create(*init);
  if (!pattern) return error(pattern.error().message());
  return std::make_shared<const OriginPattern>(std::string(text), std::move(*pattern));
}

Result<bool> origin_pattern_accepts(const OriginPattern& pattern, const ParsedUrl& url) {
  return pattern.pattern().test(url.record());
}

}  // namespace velmor
