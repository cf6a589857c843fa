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

TEST(UrlRedaction, RemovesTheQueryAndFragmentOnly) {
  struct Case {
    std::string text;
    std::string url;
    std::string expected;
  };
  const Case cases[] = {
      {"failed for https://h/p?sig=s3cret: refused", "https://h/p?sig=s3cret",
       "failed for https://h/p: refused"},
      {"at https://h/p?sig=s#frag and https://h/p?sig=s", "https://h/p?sig=s#frag",
       "at https://h/p and https://h/p"},
      {"error sending request for url (https://h/download.aspx): timed out",
       "https://h/download.aspx?e",
       "error sending request for url (https://h/download.aspx): timed out"},
      {"what? where?", "https://h/p?", "what? where?"},
      {"no address here", "https://h/p", "no address here"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.url);
    EXPECT_EQ(redact_url_secrets(c.text, c.url), c.expected);
  }
  EXPECT_EQ(url_without_secrets("https://h/p?q=1#f"), "https://h/p");
  EXPECT_EQ(url_without_secrets("https://h/p#f?x"), "https://h/p");
}

TEST(UrlRedaction, RemovesUserInformation) {
  struct Case {
    std::string text;
    std::string url;
    std::string expected;
  };
  const Case cases[] = {
      {"403 for https://user:PASSWORD@h/p", "https://user:PASSWORD@h/p?sig=s",
       "403 for https://h/p"},
      {"at https://token@h:8443/p?sig=s", "https://token@h:8443/p?sig=s", "at https://h:8443/p"},
      {"at https://h/p?next=a@b", "https://h/p?next=a@b", "at https://h/p"},
      {"user: the user", "https://user@h/", "user: the user"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.url);
    EXPECT_EQ(redact_url_secrets(c.text, c.url), c.expected);
  }
  EXPECT_EQ(url_without_secrets("https://user:PASSWORD@h/p?q=1#f"), "https://h/p");
  EXPECT_EQ(url_without_secrets("https://a:b@c@h:1/p@q"), "https://h:1/p@q");
  EXPECT_EQ(url_without_secrets("https://h/p?x=u:p@h#f"), "https://h/p");
}

}  // namespace
}  // namespace velmor
