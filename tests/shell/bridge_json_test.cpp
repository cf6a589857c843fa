// Reading the JSON texts that pages send: strings must hold Unicode text, and
// a lone surrogate is refused with the place that holds it.

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "platform/core/json.hpp"

namespace velmor {
namespace {

// Drives read_json, find_lone_surrogate_in_literal and write_json through tables of cases. Each
// ReadCase gives a JSON text and either the value it must read to or, with a null expected value,
// a refusal. That refusal is a lone-surrogate error whose whole message names the code unit and
// where it sits, or, when the error is empty, the parser's own parse error. LiteralCase checks the
// index that one quoted literal reports, counted in UTF-16 units. WriteJson holds write_json to
// the parser's dump on strings that put each escape and each invalid byte at every position.
struct ReadCase {
  const char* name;
  std::string json;
  JsonValue expected;  // null: refused with `error`
  std::string error;   // empty for a refusal in the parser's words
};

// gtest prints a parameter through this PrintTo, so a failing case shows only its name instead of
// the bytes of the struct.
void PrintTo(const ReadCase& c, std::ostream* os) { *os << c.name; }

class ReadJson : public ::testing::TestWithParam<ReadCase> {};

TEST_P(ReadJson, ReadsTheTextOrSaysWhyNot) {
  const ReadCase& c = GetParam();
  auto value = read_json(c.json);
  // A non-null expected value means the text must be read, so a text that reads to JSON null
  // itself cannot be written as a success case here.
  if (!c.expected.is_null()) {
    ASSERT_TRUE(value) << value.error().message();
    EXPECT_EQ(*value, c.expected);
    return;
  }
  ASSERT_FALSE(value);
  // With no message given, the refusal must come from the parser and not from the surrogate check.
  // SyntaxErrorFirst has a lone surrogate after a missing colon, and the syntax error must win;
  // HighSurrogateEndsTheText is an unterminated string and counts the same way.
  if (c.error.empty()) {
    EXPECT_FALSE(is_lone_surrogate_error(value.error())) << value.error().message();
    EXPECT_TRUE(value.error().message().starts_with("[json.exception.parse_error"))
        << value.error().message();
  } else {
    EXPECT_TRUE(is_lone_surrogate_error(value.error()));
    // The whole message is compared, so the wording, the capital hex code and the place ("at /a",
    // "in a key at /a", "at the top level") all count.
    EXPECT_EQ(value.error().message(), c.error);
  }
}

const std::string kSmiley = "\xF0\x9F\x98\x80";

// EscapedBackslashBeforeU holds an escaped backslash followed by plain ud800, which is text and
// not an escape. Keys in the path are first decoded from their JSON escapes and then escaped as in
// JSON Pointer, with / as ~1 and ~ as ~0. Brackets inside strings must not change the path.
INSTANTIATE_TEST_SUITE_P(
    Cases, ReadJson,
    ::testing::Values(
        ReadCase{"Object", R"({"a":[1,"b"]})", JsonValue{{"a", {1, "b"}}}, ""},
        ReadCase{"Pair", R"({"a":"\ud83d\ude00"})", JsonValue{{"a", kSmiley}}, ""},
        ReadCase{"EscapedBackslashBeforeU", R"({"a":"\\ud800"})", JsonValue{{"a", "\\ud800"}}, ""},
        ReadCase{"LoneHigh", R"({"a":"x\ud800y"})", nullptr, "a lone surrogate (U+D800) at /a"},
        ReadCase{"LoneLow", R"({"a":"\uDC00"})", nullptr, "a lone surrogate (U+DC00) at /a"},
        ReadCase{"HighThenHigh", R"({"a":"\ud800\ud800"})", nullptr,
                 "a lone surrogate (U+D800) at /a"},
        ReadCase{"LowThenHigh", R"({"a":"\udc00\ud800"})", nullptr,
                 "a lone surrogate (U+DC00) at /a"},
        ReadCase{"HighThenPair", R"({"a":"\ud800\ud83d\ude00"})", nullptr,
                 "a lone surrogate (U+D800) at /a"},
        ReadCase{"AfterAPair", R"({"a":"\ud83d\ude00\udbff"})", nullptr,
                 "a lone surrogate (U+DBFF) at /a"},
        ReadCase{"InATopLevelKey", R"({"k\ud800":1})", nullptr,
                 "a lone surrogate (U+D800) in a key at the top level"},
        ReadCase{"InANestedKey", R"({"a":{"b":1,"\udfff":2}})", nullptr,
                 "a lone surrogate (U+DFFF) in a key at /a"},
        ReadCase{"InAnArray", R"({"a":[1,[2,3],{"x":"y"},"\ud800"]})", nullptr,
                 "a lone surrogate (U+D800) at /a/3"},
        ReadCase{"AfterClosedLevels", R"({"a":[1,[2,3]],"b":{"c":"d"},"e":"\udc01"})", nullptr,
                 "a lone surrogate (U+DC01) at /e"},
        ReadCase{"KeysInThePointerAreEscaped", R"({"a/b~":["x","\ud800"]})", nullptr,
                 "a lone surrogate (U+D800) at /a~1b~0/1"},
        ReadCase{"KeysInThePointerAreDecoded", R"({"\u00e9\n\"":"\ud800"})", nullptr,
                 "a lone surrogate (U+D800) at /\xC3\xA9\n\""},
        ReadCase{"BracketsInStringsAreText", R"({"[{":"]}","x":["\ud800"]})", nullptr,
                 "a lone surrogate (U+D800) at /x/0"},
        ReadCase{"TopLevelString", R"("\ud800")", nullptr,
                 "a lone surrogate (U+D800) at the top level"},
        ReadCase{"SyntaxErrorFirst", R"({"a" 1,"b":"\ud800"})", nullptr, ""},
        ReadCase{"HighSurrogateEndsTheText", R"({"a":"\ud800)", nullptr, ""},
        ReadCase{"NotJson", "undefined", nullptr, ""}),
    [](const ::testing::TestParamInfo<ReadCase>& param) { return std::string(param.param.name); });

struct LiteralCase {
  const char* name;
  std::string literal;
  std::optional<std::string> lone;
};

void PrintTo(const LiteralCase& c, std::ostream* os) { *os << c.name; }

class LoneSurrogateInLiteral : public ::testing::TestWithParam<LiteralCase> {};

TEST_P(LoneSurrogateInLiteral, NamesItsUtf16Index) {
  const LiteralCase& c = GetParam();
  // nullopt means the literal has no lone surrogate; otherwise the whole message must match.
  EXPECT_EQ(find_lone_surrogate_in_literal(c.literal), c.lone);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, LoneSurrogateInLiteral,
    ::testing::Values(LiteralCase{"None", R"("plain \"text\"\n")", std::nullopt},
                      LiteralCase{"Pair", R"("\ud83d\ude00")", std::nullopt},
                      LiteralCase{"EscapedBackslash", R"("\\ud800")", std::nullopt},
                      LiteralCase{"First", R"("\ud800")", "a lone surrogate (U+D800) at index 0"},
                      LiteralCase{"AfterEscapes", R"("a\n\"\u0000\udbff")",
                                  "a lone surrogate (U+DBFF) at index 4"},
                      LiteralCase{"AfterAPair", R"("\ud83d\ude00\udc00")",
                                  "a lone surrogate (U+DC00) at index 2"},
                      LiteralCase{"AfterUtf8", "\"\xC3\xA9\xE2\x82\xAC" + kSmiley + "\\ud800\"",
                                  "a lone surrogate (U+D800) at index 4"}),
    [](const ::testing::TestParamInfo<LiteralCase>& param) {
      // Each case runs under its own name, so it can be picked with a gtest filter.
      return std::string(param.param.name);
    });

// write_json gives the text of dump(), with invalid UTF-8 as U+FFFD, while
// copying strings in runs: escapes at every position of a run, and around it.
TEST(WriteJson, WritesWhatDumpWrites) {
  // Plain text, every character that JSON must escape, a control byte range, DEL, a slash, valid
  // multi-byte UTF-8, and byte sequences that are not valid UTF-8.
  const std::string pieces[] = {"plain text, long enough for runs",
                                "\"",
                                "\\",
                                "\n",
                                "\r\t\b\f",
                                std::string(1, '\0'),
                                "\x01\x1f",
                                "\x7f",
                                "/",
                                "\xC3\xA9",
                                "\xE2\x82\xAC",
                                kSmiley,
                                "\xFF",
                                "\xC3",
                                "\xED\xA0\x80"};
  std::vector<JsonValue> values;
  for (const std::string& piece : pieces) {
    // Positions 0 to 9 cover both ends of the nine-letter text, so each piece lands at the start,
    // inside a run and at the end. Fifteen pieces give 150 strings.
    for (std::size_t at = 0; at <= 9; ++at) {
      std::string text = "abcdefghi";
      text.insert(at, piece);
      values.emplace_back(text);
    }
  }
  // One object adds keys with escapes and an invalid byte, every number kind, null and booleans,
  // empty containers, and nested objects.
  values.push_back(JsonValue{{"k\n\"", {1, -2, 3.25, 1e300, nullptr, true, false}},
                             {"\xFFkey", JsonValue::object()},
                             {"list", JsonValue::array()},
                             {"nested", {{"a", {{"b", "c\x02"}}}}}});
  for (const JsonValue& value : values) {
    // The expected text is dump with no indent, ensure_ascii off and invalid UTF-8 replaced. The
    // failure message dumps again with ensure_ascii on, so control and non-ASCII bytes show as
    // escapes.
    EXPECT_EQ(write_json(value), value.dump(-1, ' ', false, JsonValue::error_handler_t::replace))
        << value.dump(-1, ' ', true, JsonValue::error_handler_t::replace);
  }
}

}  // namespace
}  // namespace velmor
