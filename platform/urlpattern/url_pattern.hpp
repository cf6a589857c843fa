#pragma once

// WHATWG URL Pattern: construction from a constructor string or a
// dictionary, and matching of URLs against it.

#include <array>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

#include "platform/core/error.hpp"
#include "platform/url/url.hpp"
#include "platform/urlpattern/component.hpp"
#include "platform/urlpattern/url_pattern_init.hpp"

namespace velmor {

// A constructor string or a dictionary.
using UrlPatternInput = std::variant<std::string, UrlPatternInit>;

struct UrlPatternOptions {
  bool ignore_case = false;
};

struct UrlPatternComponentResult {
  std::string input;
  // Group name and value, in pattern order; nullopt when the group matched
  // nothing (an optional group that was skipped).
  std::vector<std::pair<std::string, std::optional<std::string>>> groups;
};

struct UrlPatternResult {
  std::vector<UrlPatternInput> inputs;
  UrlPatternComponentResult protocol;
  UrlPatternComponentResult username;
  UrlPatternComponentResult password;
  UrlPatternComponentResult hostname;
  UrlPatternComponentResult port;
  UrlPatternComponentResult pathname;
  UrlPatternComponentResult search;
  UrlPatternComponentResult hash;
};

class UrlPattern {
 public:
  // A constructor string without a base must name a protocol; a dictionary
  // takes no separate base (its base_url member serves).
  static Result<UrlPattern> create(const UrlPatternInput& input,
                                   const std::optional<std::string>& base_url = std::nullopt,
                                   UrlPatternOptions options = {});
  // Fails for a dictionary given together with a base and when a component's
  // match gives up; no match (also for an input that is not a valid URL)
  // gives nullopt.
  Result<std::optional<UrlPatternResult>> exec(
      const UrlPatternInput& input,
      const std::optional<std::string>& base_url = std::nullopt) const;
  Result<bool> test(const UrlPatternInput& input,
                    const std::optional<std::string>& base_url = std::nullopt) const;

  // Matching of a parsed URL; an error when a component's match gives up.
  Result<std::optional<UrlPatternResult>> exec(const UrlRecord& url) const;
  Result<bool> test(const UrlRecord& url) const;

  // Normalized pattern strings.
  const std::string& protocol() const { return component(protocol_index).pattern_string; }
  const std::string& username() const { return component(username_index).pattern_string; }
  const std::string& password() const { return component(password_index).pattern_string; }
  const std::string& hostname() const { return component(hostname_index).pattern_string; }
  const std::string& port() const { return component(port_index).pattern_string; }
  const std::string& pathname() const { return component(pathname_index).pattern_string; }
  const std::string& search() const { return component(search_index).pattern_string; }
  const std::string& hash() const { return component(hash_index).pattern_string; }
  bool has_regexp_groups() const;

 private:
  enum Index : std::size_t {
    protocol_index,
    username_index,
    password_index,
    hostname_index,
    port_index,
    pathname_index,
    search_index,
    hash_index,
    component_count,
  };
  using Components = std::array<std::string, component_count>;

  // From a dictionary already processed in pattern form.
  static Result<UrlPattern> create_from_init(const UrlPatternInit& processed,
                                             UrlPatternOptions options);
  const urlpattern_detail::Component& component(Index i) const { return components_[i]; }
  Result<std::optional<UrlPatternResult>> match(const Components& values,
                                                std::vector<UrlPatternInput> inputs) const;

  std::array<urlpattern_detail::Component, component_count> components_;
};

}  // namespace velmor
