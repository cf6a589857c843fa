/*
 * Compiles one pattern component. It parses the pattern string into parts with the component's
 * encoder, generates a regex source and group names from those parts, and compiles that source.
 * The normalized pattern string is kept beside the regex. matches_special_scheme then tests a
 * compiled protocol against the six special schemes.
 */
#include "platform/urlpattern/component.hpp"

#include <algorithm>

namespace velmor::urlpattern_detail {

Result<Component> compile_component(std::string_view input, const EncodingCallback& encode,
                                    const PatternOptions& options) {
  auto parts = parse_pattern_string(input, options, encode);
  if (!parts) return parts.error();
  RegexAndNames generated = generate_regex_and_names(*parts, options);
  auto regex = EcmaRegex::compile(generated.regex, options.ignore_case);
  if (!regex) return regex.error();
  Component component;
  // The pattern string is regenerated from the parsed parts, so equivalent inputs share one
  // normalized form.
  component.pattern_string = generate_pattern_string(*parts, options);
  component.regex = std::move(*regex);
  component.group_names = std::move(generated.names);
  // Marks components in which any part is a custom regexp group.
  component.has_regexp_groups = std::any_of(
      parts->begin(), parts->end(), [](const Part& p) { return p.type == PartType::regexp; });
  return component;
}

Result<bool> matches_special_scheme(const Component& protocol) {
  for (std::string_view scheme : {"ftp", "file", "http", "https", "ws", "wss"}) {
    auto matched = protocol.regex.test(scheme);
    // Stops at the first scheme that matches, or at a match that gave up, in which case that error
    // goes to the caller.
    if (!matched || *matched) return matched;
  }
  return false;
}

}  // namespace velmor::urlpattern_detail
