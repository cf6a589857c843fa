/*
 * Builds a URL pattern from a constructor string or a dictionary and matches URLs against it.
 * create turns either input form into a processed dictionary. create_from_init fills absent
 * components with "*" and compiles all eight, in Index order, into components_. The exec and test
 * overloads reduce their input to eight component strings in that same order, and match runs each
 * compiled regex and pairs its captures with the group names. A matched input that cannot be
 * parsed counts as no match, while a regex failure is returned as an error.
 */
#include "platform/urlpattern/url_pattern.hpp"

#include "platform/urlpattern/canonicalize.hpp"
#include "platform/urlpattern/constructor_string_parser.hpp"
#include "platform/urlpattern/process_init.hpp"

namespace velmor {

using namespace urlpattern_detail;

namespace {

// Recognizes a hostname pattern that opens an IPv6 literal, either directly or after '{' or '\':
// "[::1]" and "{[" qualify, while a one-character input never does.
bool hostname_pattern_is_ipv6(std::string_view input) {
  if (input.size() < 2) return false;
  if (input[0] == '[') return true;
  return (input[0] == '{' || input[0] == '\\') && input[1] == '[';
}

// The port must be the exact decimal text of the scheme's default, so a leading zero prevents a
// match; a non-special scheme has no default.
bool is_default_port(const std::string& protocol, const std::string& port) {
  if (!is_special_scheme(protocol)) return false;
  const auto default_value = default_port(protocol);
  return default_value && port == std::to_string(*default_value);
}

// The order must follow the Index enum, because match and test pair values with components_ by
// position; an absent host, port, query or fragment becomes an empty string.
std::array<std::string, 8> url_components(const UrlRecord& url) {
  return {url.scheme,
          url.username,
          url.password,
          url.host.value_or(""),
          url.port ? std::to_string(*url.port) : std::string(),
          serialize_path(url),
          url.query.value_or(""),
          url.fragment.value_or("")};
}

}  // namespace

Result<UrlPattern> UrlPattern::create(const UrlPatternInput& input,
                                      const std::optional<std::string>& base_url,
                                      UrlPatternOptions options) {
  UrlPatternInit init;
  if (const std::string* text = std::get_if<std::string>(&input)) {
    auto parsed = parse_constructor_string(*text);
    if (!parsed) return parsed.error();
    init = std::move(*parsed);
    if (!base_url && !init.protocol) {
      return ErrorValue("a relative pattern needs a base URL");
    }
    if (base_url) init.base_url = *base_url;
  } else {
    if (base_url) return ErrorValue("a pattern dictionary takes no separate base URL");
    init = std::get<UrlPatternInit>(input);
  }
  // Pattern processing starts from empty defaults, so components the input leaves out stay absent
  // here and become wildcards in create_from_init.
  auto processed = process_init(init, InitType::pattern, UrlPatternInit{});
  if (!processed) return processed.error();
  return create_from_init(*processed, options);
}

Result<UrlPattern> UrlPattern::create_from_init(const UrlPatternInit& processed,
                                                UrlPatternOptions options) {
  UrlPatternInit init = processed;
  for (auto* member : {&init.protocol, &init.username, &init.password, &init.hostname, &init.port,
                       &init.pathname, &init.search, &init.hash}) {
    // Each component the input left out becomes "*", so it matches any value; the dereferences
    // below rely on all eight being set.
    if (!*member) *member = "*";
  }
  // Clearing a default port lets the pattern match the empty port text that url_components gives
  // for a URL without a port.
  if (is_default_port(*init.protocol, *init.port)) init.port = "";

  UrlPattern pattern;
  static constexpr const char* names[] = {"protocol", "username", "password", "hostname",
                                          "port",     "pathname", "search",   "hash"};
  // Compiles one component into components_; a failure gets a prefix naming the component and its
  // pattern text, e.g. 'port pattern "x": '.
  const auto compile = [&](Index index, const std::string& value, const EncodingCallback& encode,
                           const PatternOptions& pattern_options) -> Status {
    auto compiled = compile_component(value, encode, pattern_options);
    if (!compiled) {
      return compiled.error().with_prefix(std::string(names[index]) + " pattern \"" + value +
                                          "\": ");
    }
    pattern.components_[index] = std::move(*compiled);
    return {};
  };
  const EncodingCallback port_callback = [](std::string_view v) { return canonicalize_port(v); };
  const EncodingCallback hostname_callback = hostname_pattern_is_ipv6(*init.hostname)
                                                 ? EncodingCallback(canonicalize_ipv6_hostname)
                                                 : EncodingCallback(canonicalize_hostname);
  if (Status s = compile(protocol_index, *init.protocol, canonicalize_protocol, default_options());
      !s)
    return s.error();
  if (Status s = compile(username_index, *init.username, canonicalize_username, default_options());
      !s)
    return s.error();
  if (Status s = compile(password_index, *init.password, canonicalize_password, default_options());
      !s)
    return s.error();
  if (Status s = compile(hostname_index, *init.hostname, hostname_callback, hostname_options()); !s)
    return s.error();
  if (Status s = compile(port_index, *init.port, port_callback, default_options()); !s)
    return s.error();

  // ignore_case reaches only pathname, search and hash; the first five components are compiled
  // with default_options or hostname_options regardless of it.
  PatternOptions compile_options = default_options();
  compile_options.ignore_case = options.ignore_case;
  // The protocol must be compiled first, because whether it can match a special scheme decides the
  // pathname's options and encoder.
  auto special = matches_special_scheme(pattern.components_[protocol_index]);
  if (!special) {
    return special.error().with_prefix("protocol pattern \"" + *init.protocol + "\": ");
  }
  if (*special) {
    PatternOptions path_options = pathname_options();
    path_options.ignore_case = options.ignore_case;
    if (Status s = compile(pathname_index, *init.pathname, canonicalize_pathname, path_options); !s)
      return s.error();
  } else {
    if (Status s =
            compile(pathname_index, *init.pathname, canonicalize_opaque_pathname, compile_options);
        !s)
      return s.error();
  }
  if (Status s = compile(search_index, *init.search, canonicalize_search, compile_options); !s)
    return s.error();
  if (Status s = compile(hash_index, *init.hash, canonicalize_hash, compile_options); !s)
    return s.error();
  return pattern;
}

Result<std::optional<UrlPatternResult>> UrlPattern::exec(
    const UrlPatternInput& input, const std::optional<std::string>& base_url) const {
  std::vector<UrlPatternInput> inputs{input};
  if (const UrlPatternInit* init = std::get_if<UrlPatternInit>(&input)) {
    if (base_url) return ErrorValue("a dictionary input takes no separate base URL");
    UrlPatternInit empty_strings;
    for (auto* member : {&empty_strings.protocol, &empty_strings.username, &empty_strings.password,
                         &empty_strings.hostname, &empty_strings.port, &empty_strings.pathname,
                         &empty_strings.search, &empty_strings.hash}) {
      *member = std::string();
    }
    // The defaults are empty strings rather than absent, so every component of the result is set
    // and can be dereferenced; an input that cannot be processed is a non-match, not an error.
    auto applied = process_init(*init, InitType::url, empty_strings);
    if (!applied) return std::optional<UrlPatternResult>();
    const Components values{*applied->protocol, *applied->username, *applied->password,
                            *applied->hostname, *applied->port,     *applied->pathname,
                            *applied->search,   *applied->hash};
    return match(values, std::move(inputs));
  }
  const std::string& text = std::get<std::string>(input);
  std::optional<UrlRecord> base;
  if (base_url) {
    auto parsed_base = basic_url_parse(*base_url);
    if (!parsed_base) return std::optional<UrlPatternResult>();
    base = std::move(*parsed_base);
    // The base text is kept after the input text in the result's inputs.
    inputs.emplace_back(*base_url);
  }
  auto url = basic_url_parse(text, base ? &*base : nullptr);
  if (!url) return std::optional<UrlPatternResult>();
  auto result = exec(*url);
  // The inner exec records the serialized URL as the input; it is replaced here by the caller's
  // original strings.
  if (result && *result) (*result)->inputs = std::move(inputs);
  return result;
}

Result<bool> UrlPattern::test(const UrlPatternInput& input,
                              const std::optional<std::string>& base_url) const {
  auto result = exec(input, base_url);
  if (!result) return result.error();
  return result->has_value();
}

Result<std::optional<UrlPatternResult>> UrlPattern::exec(const UrlRecord& url) const {
  return match(url_components(url), {UrlPatternInput(serialize_url(url))});
}

Result<bool> UrlPattern::test(const UrlRecord& url) const {
  // Stops at the first component that fails or errors, without collecting captures the way match
  // does; returning matched passes on either the false or the error.
  const Components values = url_components(url);
  for (std::size_t i = 0; i < component_count; ++i) {
    auto matched = components_[i].regex.test(values[i]);
    if (!matched || !*matched) return matched;
  }
  return true;
}

bool UrlPattern::has_regexp_groups() const {
  for (const auto& c : components_) {
    if (c.has_regexp_groups) return true;
  }
  return false;
}

Result<std::optional<UrlPatternResult>> UrlPattern::match(
    const Components& values, std::vector<UrlPatternInput> inputs) const {
  std::array<EcmaRegex::Captures, component_count> captures;
  for (std::size_t i = 0; i < component_count; ++i) {
    auto result = components_[i].regex.exec(values[i]);
    if (!result) return result.error();
    // Components are checked in order, so an error is returned only if every earlier component
    // matched, and the first non-match ends the search with nullopt.
    if (!*result) return std::optional<UrlPatternResult>();
    captures[i] = std::move(**result);
  }
  UrlPatternResult result;
  result.inputs = std::move(inputs);
  // Same order as Index, so targets[i] receives component i.
  UrlPatternComponentResult* targets[component_count] = {
      &result.protocol, &result.username, &result.password, &result.hostname,
      &result.port,     &result.pathname, &result.search,   &result.hash};
  for (std::size_t i = 0; i < component_count; ++i) {
    UrlPatternComponentResult& target = *targets[i];
    target.input = values[i];
    const auto& names = components_[i].group_names;
    for (std::size_t g = 0; g < names.size(); ++g) {
      // Names and captures are paired by position; a name without a corresponding capture gets
      // nullopt.
      target.groups.emplace_back(names[g], g < captures[i].size() ? captures[i][g] : std::nullopt);
    }
  }
  return std::optional<UrlPatternResult>(std::move(result));
}

}  // namespace velmor
