#pragma once

// ECMAScript regular expressions with the "v" flag (optionally "i"),
// translated to PCRE2 and matched in UTF mode.

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/core/error.hpp"

namespace velmor::urlpattern_detail {

class EcmaRegex {
 public:
  // Fails on anything that is not a valid "v"-mode regular expression.
  static Result<EcmaRegex> compile(std::string_view source, bool ignore_case);

  // Captures 1..n of a match of the whole subject, nullopt for unset groups;
  // no value when there is no match. A match that gives up (its step, depth
  // or memory bound reached) is an error, never a "no match".
  using Captures = std::vector<std::optional<std::string>>;
  Result<std::optional<Captures>> exec(std::string_view subject) const;
  // Whether the whole subject matches, without collecting captures.
  Result<bool> test(std::string_view subject) const;

  // The PCRE2 text it was compiled to.
  const std::string& translated() const { return translated_; }

 private:
  struct Code;
  std::shared_ptr<const Code> code_;
  std::string translated_;
};

}  // namespace velmor::urlpattern_detail
