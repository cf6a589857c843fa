// The UTF-8 decoder and encoder the URL parser reads and writes text with.

#include <gtest/gtest.h>

#include "platform/core/utf8.hpp"

namespace velmor {
namespace {

TEST(UrlUtf8, DecodeReplacesEachMaximalIllFormedPrefix) {
  const struct {
    std::string_view bytes;
    std::u32string code_points;
  } cases[] = {
      {"a\xC3\xA9", U"a\u00E9"},
      {"\xF0\x9F\x98\x80", U"\U0001F600"},
      {"\xE2\x82", U"\uFFFD"},  // cut short at the end
      {"\xE2\x82"
       "A",
       U"\uFFFDA"},  // cut short by ASCII
      {"\xF0\x9F\x98"
       "\xC3\xA9",
       U"\uFFFD\u00E9"},
      {"\xED\xA0\x80", U"\uFFFD\uFFFD\uFFFD"},            // surrogate
      {"\xC0\xAF", U"\uFFFD\uFFFD"},                      // overlong
      {"\xE0\x80\x80", U"\uFFFD\uFFFD\uFFFD"},            // overlong
      {"\xF4\x90\x80\x80", U"\uFFFD\uFFFD\uFFFD\uFFFD"},  // above U+10FFFF
      {"\x80"
       "a\xFF",
       U"\uFFFDa\uFFFD"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::PrintToString(std::string(c.bytes)));
    EXPECT_EQ(decode_utf8(c.bytes), c.code_points);
  }
}

TEST(UrlUtf8, StepReportsTheLengthOfValidAndInvalidSequences) {
  const Utf8Step valid = decode_utf8_step("x\xF0\x9F\x98\x80", 1);
  EXPECT_TRUE(valid.valid);
  EXPECT_EQ(valid.code_point, U'\U0001F600');
  EXPECT_EQ(valid.length, 4u);

  const Utf8Step cut = decode_utf8_step(
      "\xF0\x9F\x98"
      "A",
      0);
  EXPECT_FALSE(cut.valid);
  EXPECT_EQ(cut.code_point, U'\uFFFD');
  EXPECT_EQ(cut.length, 3u);

  const Utf8Step stray = decode_utf8_step("\x80\x80", 0);
  EXPECT_FALSE(stray.valid);
  EXPECT_EQ(stray.length, 1u);
}

TEST(UrlUtf8, ValidityAndEncodingRoundTrip) {
  EXPECT_TRUE(is_valid_utf8(""));
  EXPECT_TRUE(is_valid_utf8("a\xC3\xA9\xEF\xBF\xBF\xF4\x8F\xBF\xBF"));
  EXPECT_FALSE(is_valid_utf8("a\xC3"));
  EXPECT_FALSE(is_valid_utf8("\xED\xBF\xBF"));

  const std::u32string boundaries = {U'\0',     U'\x7F',   U'\x80',       U'\u07FF',
                                     U'\u0800', U'\uFFFF', U'\U00010000', U'\U0010FFFF'};
  const std::string encoded = to_utf8(boundaries);
  EXPECT_EQ(encoded.size(), 1u + 1 + 2 + 2 + 3 + 3 + 4 + 4);
  EXPECT_TRUE(is_valid_utf8(encoded));
  EXPECT_EQ(decode_utf8(encoded), boundaries);
}

}  // namespace
}  // namespace velmor
