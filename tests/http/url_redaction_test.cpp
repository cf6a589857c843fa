// Addresses in error texts lose their user information, query and fragment,
// whatever characters those hold and whether or not the URL parser accepts
// the address.

#include "platform/http/url_redaction.hpp"

#include <gtest/gtest.h>

#include <string>

namespace velmor {
namespace {

TEST(UrlWithoutSecrets, CutsByTheStructureOfAnyAddress) {
  struct Case {
    std::string url;
    std::string expected;
  };
  const Case cases[] = {
      {"https://user:pa\"ss@example.test:99999/p?q#f", "https://example.test:99999/p"},
      {"https://us\\er:pa\\ss@example.test:99999/", "https://example.test:99999/"},
      {"https://user:se\tcret@example.test/", "https://example.test/"},
      {"ht\ntps://user:secret@example.test/", "ht\ntps://example.test/"},
      {" \x01https://user:secret@example.test/", " \x01https://example.test/"},
      {"https:user:secret@example.test:99999/", "https:example.test:99999/"},
      {"https:\\\\user:secret@example.test/", "https:\\\\example.test/"},
      {"https:/\t/user:secret@example.test/", "https:/\t/example.test/"},
      {"//user:secret@example.test/p", "//example.test/p"},
      {"foo://user:secret@example.test:99999/", "foo://example.test:99999/"},
      {"https://example.test/d?v=2#token=SECRET123?v=2", "https://example.test/d"},
      {"https://example.test/d?\x01\"\\#\x7f", "https://example.test/d"},
      {"https://example.test/p@q?r@s", "https://example.test/p@q"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.url);
    EXPECT_EQ(url_without_secrets(c.url), c.expected);
  }
}

TEST(RedactUrlSecrets, RemovesEveryPartAtOnce) {
  struct Case {
    std::string text;
    std::string url;
    std::string expected;
  };
  const Case cases[] = {
      {"at https://h/d?v=2#token=SECRET123?v=2 now", "https://h/d?v=2#token=SECRET123?v=2",
       "at https://h/d now"},
      {"#token=SECRET123?v=2 and ?v=2", "https://h/d?v=2#token=SECRET123?v=2", " and "},
      {"at https://u:p@h/?x#u:p@?x", "https://u:p@h/?x#u:p@?x", "at https://h/"},
      {"at https://user:se\"c@h/?q=\\1", "https://user:se\"c@h/?q=\\1", "at https://h/"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.url);
    EXPECT_EQ(redact_url_secrets(c.text, c.url), c.expected);
  }
}

}  // namespace
}  // namespace velmor
