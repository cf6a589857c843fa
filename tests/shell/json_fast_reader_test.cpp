// The fast JSON reader against the general parser: it must take no text the
// parser refuses and give exactly the parser's value (types included) for
// every text it takes.

#include "platform/core/json_fast_reader.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <random>
#include <string>
#include <vector>

namespace velmor {
namespace {

// Equal values of equal types, all the way down (the parser's == takes 1
// and 1.0 and an unsigned and a signed 0 as equal).
bool same(const JsonValue& a, const JsonValue& b) {
  // The type check comes first, so the reads below only ever compare two values of one type.
  if (a.type() != b.type()) return false;
  if (a.is_object()) {
    if (a.size() != b.size()) return false;
    for (auto it = a.begin(); it != a.end(); ++it) {
      // Objects match when their sizes agree and each key of a is found in b with a same value;
      // the equal sizes make this check hold both ways.
      auto other = b.find(it.key());
      if (other == b.end() || !same(it.value(), *other)) return false;
    }
    return true;
  }
  if (a.is_array()) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
      if (!same(a[i], b[i])) return false;
    }
    return true;
  }
  if (a.is_number_float()) {
    const double x = a.get<double>();
    const double y = b.get<double>();
    // Floats are compared by their bits, so -0.0 and 0.0 differ and the sign of zero must be kept.
    return std::memcmp(&x, &y, sizeof x) == 0;
  }
  return a == b;
}

// Whether the fast reader agrees with the general parser on `text`; `taken`
// tells whether it gave a value.
::testing::AssertionResult agrees(const std::string& text, bool* taken = nullptr) {
  auto fast = read_json_fast(text);
  if (taken != nullptr) *taken = fast.has_value();
  // With no callback and exceptions off, parse gives a discarded value instead of throwing on bad
  // text.
  JsonValue general = JsonValue::parse(text, nullptr, false);
  // Declining is always allowed, since the fast reader may leave any text to the parser; only a
  // text it takes is checked.
  if (!fast) return ::testing::AssertionSuccess();
  if (general.is_discarded()) {
    return ::testing::AssertionFailure() << "took a text the parser refuses: " << text;
  }
  if (!same(*fast, general)) {
    return ::testing::AssertionFailure() << "gave " << fast->dump() << " where the parser gives "
                                         << general.dump() << " for: " << text;
  }
  return ::testing::AssertionSuccess();
}

TEST(JsonFastReader, TakesCommonTextsWithTheParsersValues) {
  // Among the numbers are the largest unsigned 64-bit value, the smallest signed one, and one past
  // the signed maximum, each of which must come back with the parser's type. Duplicate keys must
  // end as the parser leaves them.
  const std::vector<std::string> texts = {
      "0",
      "-0",
      "1",
      "-1",
      "18446744073709551615",
      "-9223372036854775808",
      "9223372036854775808",
      "0.5",
      "-0.0",
      "1e3",
      "1E+3",
      "2.5e-3",
      "1.7976931348623157e308",
      "5e-324",
      "123456789012345678901234567890e-10",
      "true",
      "false",
      "null",
      "\"\"",
      " \t\r\n[] ",
      "{}",
      "[[],[[]],{}]",
      R"({"a":[1,"b",{"c":null}],"d":{"e":true}})",
      R"({"a":1,"a":2})",
      R"({"a":{"b":1},"a":[2]})",
      R"("\"\\\/\b\f\n\r\t")",
      R"("\u0000\u001f\u00e9\u20AC\ud83d\ude00")",
      "\"caf\xC3\xA9 \xE2\x82\xAC \xF0\x9F\x98\x80\"",
      R"("a\\")",
      R"("\\\"")",
      R"(["\\", "\"", "x\\\\"])",
      R"({"":""})",
      "[1,-2,3.5,\"x\",null,true,false]",
  };
  for (const std::string& text : texts) {
    bool taken = false;
    EXPECT_TRUE(agrees(text, &taken));
    // Unlike in agrees, taking is required here, so these texts test the fast path itself.
    EXPECT_TRUE(taken) << "left to the parser: " << text;
  }
}

TEST(JsonFastReader, RefusesWhatIsNoJson) {
  // Both readers must refuse each of these: broken structure, numbers with leading zeros, plus
  // signs or missing digits, words JSON lacks, bad escapes, raw control bytes and NUL in strings,
  // invalid UTF-8, trailing text and comments.
  const std::vector<std::string> texts = {
      "",
      " ",
      "[",
      "]",
      "{",
      "[1,]",
      "[,1]",
      "{\"a\":1,}",
      "{\"a\"}",
      "{\"a\" 1}",
      "{1:2}",
      "[1 2]",
      "01",
      "-",
      "-01",
      "1.",
      ".5",
      "1e",
      "1e+",
      "+1",
      "0x10",
      "NaN",
      "Infinity",
      "tru",
      "truex",
      "nul",
      "[true false]",
      "\"",
      "\"abc",
      "\"\\\"",
      "\"\\x\"",
      "\"\\u12\"",
      "\"\\u12g4\"",
      "\"a\nb\"",
      std::string("\"a\0b\"", 5),
      "\"\x80\"",
      "\"\xC3\"",
      "\"\xC0\xAF\"",
      "\"\xED\xA0\x80\"",
      "\"\xF4\x90\x80\x80\"",
      "\"\xF0\x9F\x98\"",
      "1 2",
      "[] []",
      "{}x",
      "// c\n1",
      "[1]\x01",
  };
  for (const std::string& text : texts) {
    EXPECT_FALSE(read_json_fast(text).has_value()) << text;
    EXPECT_TRUE(JsonValue::parse(text, nullptr, false).is_discarded()) << text;
  }
}

TEST(JsonFastReader, LeavesLoneSurrogatesAndOutOfRangeNumbersToTheParser) {
  // Only declining is checked for these texts; what the parser makes of them is its own matter.
  const std::vector<std::string> texts = {
      R"("\ud800")",
      R"("\udc00")",
      R"("\ud800\ud800")",
      R"("\ud800x")",
      "18446744073709551616",
      "-9223372036854775809",
      "1e400",
      "-1e400",
  };
  for (const std::string& text : texts) {
    EXPECT_FALSE(read_json_fast(text).has_value()) << text;
  }
}

TEST(JsonFastReader, DeepNestingNeedsNoCallStack) {
  // A million levels must be read without recursing, and the check below walks down them with a
  // loop for the same reason.
  constexpr int kDepth = 1'000'000;
  std::string text = std::string(kDepth, '[') + std::string(kDepth, ']');
  auto value = read_json_fast(text);
  ASSERT_TRUE(value);
  const JsonValue* inner = &*value;
  // Each front() steps one level in; after kDepth - 1 steps the innermost array must be empty.
  for (int i = 1; i < kDepth; ++i) inner = &inner->front();
  EXPECT_TRUE(inner->is_array() && inner->empty());
}

// Random values written in several ways, then every text one byte away from
// them (a byte changed, removed or the text cut short): the reader must agree
// with the parser on all of them.
JsonValue random_value(std::mt19937_64& random, int depth) {
  // pick(n) gives 0 to n-1 as the remainder of one random draw.
  const auto pick = [&](int n) { return static_cast<int>(random() % static_cast<unsigned>(n)); };
  const std::string alphabet[] = {"a",
                                  "Z",
                                  " ",
                                  "\"",
                                  "\\",
                                  "/",
                                  "\n",
                                  "\t",
                                  std::string(1, '\0'),
                                  "\x1f",
                                  "\xC3\xA9",
                                  "\xE2\x82\xAC",
                                  "\xF0\x9F\x98\x80",
                                  "7"};
  const auto text = [&] {
    std::string s;
    // Up to 11 pieces. The alphabet holds quotes, backslashes, control bytes, NUL and multi-byte
    // UTF-8, so dump has to escape.
    for (int i = pick(12); i > 0; --i) s += alphabet[pick(std::size(alphabet))];
    return s;
  };
  // At depths 0 to 3, cases 6 and 7 can build containers; deeper down only scalars and strings (0
  // to 5) are drawn, which bounds the nesting.
  switch (depth > 3 ? pick(6) : pick(8)) {
    case 0:
      return nullptr;
    case 1:
      return pick(2) == 0;
    case 2:
      // Shifting by 0 to 63 spreads the magnitudes from the full 64-bit range down to 0 or -1.
      return static_cast<std::int64_t>(random()) >> pick(64);
    case 3:
      return random() >> pick(64);
    case 4:
      // A signed 64-bit integer scaled by 2 to a power from -100 to 99 gives floats of many sizes
      // and both signs.
      return std::ldexp(static_cast<double>(static_cast<std::int64_t>(random())), pick(200) - 100);
    case 5:
      return text();
    case 6: {
      JsonValue array = JsonValue::array();
      for (int i = pick(5); i > 0; --i) array.push_back(random_value(random, depth + 1));
      return array;
    }
    default: {
      JsonValue object = JsonValue::object();
      // Keys may repeat and assignment overwrites, so an object can end with fewer members than
      // were drawn.
      for (int i = pick(5); i > 0; --i) object[text()] = random_value(random, depth + 1);
      return object;
    }
  }
}

TEST(JsonFastReader, AgreesWithTheParserOnRandomTextsAndEveryTextOneByteAway) {
  // A fixed seed makes every run try the same texts.
  std::mt19937_64 random(20261214);
  // JSON punctuation, digits and number letters, a space, u and n, a control byte, and non-ASCII
  // bytes.
  const char replacements[] = {'"', '\\', ',', ':', '[', ']',    '{',    '}',    '0',    '-',
                               'e', '.',  ' ', 'u', 'n', '\x01', '\x80', '\xBF', '\xED', '\xF4'};
  int taken = 0;
  for (int round = 0; round < 300; ++round) {
    JsonValue value = random_value(random, 0);
    // Compact, indented with tabs, and compact with non-ASCII characters escaped.
    const std::string texts[] = {value.dump(), value.dump(1, '\t'), value.dump(-1, ' ', true)};
    for (const std::string& text : texts) {
      bool whole = false;
      ASSERT_TRUE(agrees(text, &whole));
      // Each whole text comes from dump, so the reader must take it, not merely agree.
      EXPECT_TRUE(whole) << text;
      for (std::size_t at = 0; at < text.size(); ++at) {
        std::string changed = text;
        // One byte is replaced; below it, the text is cut before at and the byte at is removed. At
        // 0 the cut text is empty.
        changed[at] = replacements[random() % std::size(replacements)];
        bool took = false;
        ASSERT_TRUE(agrees(changed, &took));
        taken += took ? 1 : 0;
        ASSERT_TRUE(agrees(text.substr(0, at)));
        ASSERT_TRUE(agrees(text.substr(0, at) + text.substr(at + 1)));
      }
    }
  }
  // This fails a reader that agrees only by declining every changed text.
  EXPECT_GT(taken, 0);
}

}  // namespace
}  // namespace velmor
