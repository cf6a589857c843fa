// domain to ASCII through ICU's UTS #46 implementation.

#include <unicode/uidna.h>

#include <algorithm>
#include <memory>

#include "platform/url/code_points.hpp"
#include "platform/url/url.hpp"

namespace velmor {

namespace {

// Nontransitional processing keeps deviation characters instead of mapping them, and the Bidi and
// ContextJ checks are on in both modes.
constexpr std::uint32_t kCommonOptions = UIDNA_CHECK_BIDI | UIDNA_CHECK_CONTEXTJ |
                                         UIDNA_NONTRANSITIONAL_TO_ASCII |
                                         UIDNA_NONTRANSITIONAL_TO_UNICODE;

// Errors ICU always records but that only count with CheckHyphens and VerifyDnsLength.
constexpr std::uint32_t kHyphenAndLengthErrors =
    UIDNA_ERROR_EMPTY_LABEL | UIDNA_ERROR_LABEL_TOO_LONG | UIDNA_ERROR_DOMAIN_NAME_TOO_LONG |
    UIDNA_ERROR_LEADING_HYPHEN | UIDNA_ERROR_TRAILING_HYPHEN | UIDNA_ERROR_HYPHEN_3_4;

struct UidnaCloser {
  void operator()(UIDNA* idna) const { uidna_close(idna); }
};
using UidnaPtr = std::unique_ptr<UIDNA, UidnaCloser>;

// Returns null when ICU cannot open the instance, and unicode_to_ascii treats that as a conversion
// failure.
UidnaPtr open_uts46(std::uint32_t options) {
  UErrorCode status = U_ZERO_ERROR;
  UidnaPtr idna(uidna_openUTS46(options, &status));
  if (U_FAILURE(status)) return nullptr;
  return idna;
}

// Unicode ToASCII with CheckHyphens, UseSTD3ASCIIRules and VerifyDnsLength set to `be_strict`.
std::optional<std::string> unicode_to_ascii(std::string_view domain, bool be_strict) {
  // Each option set is opened once, on first use, and reused by every later call.
  static const UidnaPtr relaxed = open_uts46(kCommonOptions);
  static const UidnaPtr strict = open_uts46(kCommonOptions | UIDNA_USE_STD3_RULES);
  const UIDNA* idna = be_strict ? strict.get() : relaxed.get();
  // The length limit keeps domain.size() * 4 within int32, so the casts below cannot overflow.
  if (idna == nullptr || domain.size() > static_cast<std::size_t>(INT32_MAX / 4)) {
    return std::nullopt;
  }

  // The buffer starts at four bytes per input byte plus some slack. If ICU still needs more, it
  // reports the needed length, and the second attempt uses exactly that size.
  std::string output(domain.size() * 4 + 16, '\0');
  for (int attempt = 0; attempt < 2; ++attempt) {
    UErrorCode status = U_ZERO_ERROR;
    UIDNAInfo info = UIDNA_INFO_INITIALIZER;
    const int32_t length =
        uidna_nameToASCII_UTF8(idna, domain.data(), static_cast<int32_t>(domain.size()),
                               output.data(), static_cast<int32_t>(output.size()), &info, &status);
    if (status == U_BUFFER_OVERFLOW_ERROR) {
      output.resize(static_cast<std::size_t>(length));
      continue;
    }
    if (U_FAILURE(status)) return std::nullopt;
    std::uint32_t errors = info.errors;
    // Relaxed mode ignores the hyphen and length errors that ICU always records; for example, an
    // empty label, as in a..b, fails only in strict mode.
    if (!be_strict) errors &= ~kHyphenAndLengthErrors;
    if (errors != 0) return std::nullopt;
    output.resize(static_cast<std::size_t>(length));
    return output;
  }
  return std::nullopt;
}

ErrorValue domain_error() { return ErrorValue("domain-to-ASCII"); }

}  // namespace

Result<std::string> domain_to_ascii(std::string_view domain, bool be_strict) {
  if (be_strict) {
    std::optional<std::string> strict_result = unicode_to_ascii(domain, true);
    if (!strict_result) return domain_error();
    return std::move(*strict_result);
  }

  std::string result;
  const bool is_ascii = std::all_of(domain.begin(), domain.end(),
                                    [](char c) { return static_cast<unsigned char>(c) < 0x80; });
  // All-ASCII input skips ICU entirely in relaxed mode.
  if (is_ascii) {
    // ASCII input is lowercased whatever ToASCII says about it (web compatibility).
    result.reserve(domain.size());
    for (char c : domain) result.push_back(static_cast<char>(ascii_lower(c)));
  } else {
    std::optional<std::string> converted = unicode_to_ascii(domain, false);
    if (!converted) return domain_error();
    result = std::move(*converted);
  }

  // An empty result fails, for example for an input that maps to nothing.
  if (result.empty()) return domain_error();
  // Relaxed mode runs without the STD3 rules, so characters such as % or < can come through either
  // path; this check refuses them after conversion.
  if (std::any_of(result.begin(), result.end(), [](char c) {
        return url_detail::is_forbidden_domain_code_point(static_cast<unsigned char>(c));
      })) {
    return domain_error();
  }
  return result;
}

}  // namespace velmor
