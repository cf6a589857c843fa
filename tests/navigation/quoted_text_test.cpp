#include "src/navigation/quoted_text.hpp"

#include <gtest/gtest.h>

#include <string>

namespace velmor {
namespace {

struct QuotedCase {
  std::string input;
  std::string expected;
};

TEST(QuotedText, EscapesQuotesBackslashesAndControlCharacters) {
  const QuotedCase cases[] = {
      {"", R"("")"},
      {"velmor.ai", R"("velmor.ai")"},
      {"a\"b", R"("a\"b")"},
      {"a\\b", R"("a\\b")"},
      {"it's", R"("it's")"},
      {"\t\r\n", R"("\t\r\n")"},
      {std::string("a\0b", 3), R"("a\0b")"},
      {"\x01", R"("\u{1}")"},
      {"\x1b[0m", R"("\u{1b}[0m")"},
      {"\x1f", R"("\u{1f}")"},
      {"\x7f", R"("\u{7f}")"},
      {"\xc2\x85", R"("\u{85}")"},  // NEL, a C1 control
      {"\xc2\x9f", R"("\u{9f}")"},
      {"\xc2\xa0", "\"\xc2\xa0\""},  // no-break space stays
      {"b\xc3\xbc"
       "cher.de",
       "\"b\xc3\xbc"
       "cher.de\""},
      {"\xe2\x80\x8b", "\"\xe2\x80\x8b\""},  // zero-width space stays
  };
  for (const auto& c : cases) {
    EXPECT_EQ(quoted_text(c.input), c.expected) << "input: " << c.input;
  }
}

}  // namespace
}  // namespace velmor
