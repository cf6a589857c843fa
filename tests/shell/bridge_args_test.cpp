// The page's arguments as the bridge hands them to a component.

#include <gtest/gtest.h>

#include <string>

#include "platform/shell/bridge.hpp"

namespace velmor {
namespace {

// Wraps inner in levels copies of open and close: nested(2, "[", "", "]") gives "[[]]".
std::string nested(std::size_t levels, const std::string& open, const std::string& inner,
                   const std::string& close) {
  std::string text;
  for (std::size_t i = 0; i < levels; ++i) text += open;
  text += inner;
  for (std::size_t i = 0; i < levels; ++i) text += close;
  return text;
}

// A marker error: the test checks only this prefix and that the reader's own description follows
// it.
const std::string kNotJson = "the arguments are not valid JSON: ";

// An empty error means the text must be accepted and equal expected; otherwise expected is unused.
struct ArgsCase {
  const char* name;
  std::string json;
  JsonValue expected;  // null: refused with `error`
  std::string error;
};

// Lets gtest print a case by its name.
void PrintTo(const ArgsCase& c, std::ostream* os) { *os << c.name; }

class BridgeArgs : public ::testing::TestWithParam<ArgsCase> {};

TEST_P(BridgeArgs, GivesAnObjectOrRefuses) {
  const ArgsCase& c = GetParam();
  auto args = parse_bridge_args(c.json);
  if (c.error.empty()) {
    ASSERT_TRUE(args) << args.error().message();
    EXPECT_EQ(*args, c.expected);
  } else {
    ASSERT_FALSE(args);
    // The JSON reader's own description follows kNotJson.
    if (c.error == kNotJson) {
      EXPECT_TRUE(args.error().message().starts_with(kNotJson)) << args.error().message();
      EXPECT_GT(args.error().message().size(), kNotJson.size());
    } else {
      EXPECT_EQ(args.error().message(), c.error);
    }
  }
}

// The object is level one and 127 arrays bring it to 128, the deepest accepted; 128 arrays make
// 129 and are refused.
const std::string kAtTheLimit = "{\"a\":" + nested(127, "[", "", "]") + "}";
const std::string kTooDeep = "the arguments nest deeper than 128 levels";
const std::string kNotObject = "the arguments must be an object";

// Empty text and null both give an empty object. Depth is refused even when the text never closes,
// so the depth error wins over a reading error. Surrogate errors name the code unit and a slash
// path of keys and indices, or say a key at the top level. Brackets inside strings do not count
// toward depth, and an escaped backslash before u leaves literal text.
INSTANTIATE_TEST_SUITE_P(
    Cases, BridgeArgs,
    ::testing::Values(
        ArgsCase{"Object", R"({"a":[1,{"b":2}]})", JsonValue{{"a", {1, {{"b", 2}}}}}, ""},
        ArgsCase{"Empty", "", JsonValue::object(), ""},
        ArgsCase{"Null", "null", JsonValue::object(), ""},
        ArgsCase{"Array", "[1]", nullptr, kNotObject}, ArgsCase{"Number", "5", nullptr, kNotObject},
        ArgsCase{"String", R"("text")", nullptr, kNotObject},
        ArgsCase{"AtTheLimit", kAtTheLimit, JsonValue::parse(kAtTheLimit), ""},
        ArgsCase{"OneLevelTooDeep", "{\"a\":" + nested(128, "[", "", "]") + "}", nullptr, kTooDeep},
        ArgsCase{"DeepObjects", nested(100000, "{\"a\":", "1", "}"), nullptr, kTooDeep},
        ArgsCase{"DeepArraysUnclosed", "{\"a\":" + std::string(100000, '['), nullptr, kTooDeep},
        ArgsCase{"Unreadable", R"({"a":)", nullptr, kNotJson},
        ArgsCase{"NotJson", "undefined", nullptr, kNotJson},
        ArgsCase{"LoneHighSurrogate", R"({"a":"x\ud800y"})", nullptr,
                 "the arguments hold a lone surrogate (U+D800) at /a"},
        ArgsCase{"LoneLowSurrogate", R"({"a":"\uDC00"})", nullptr,
                 "the arguments hold a lone surrogate (U+DC00) at /a"},
        ArgsCase{"HighThenPair", R"({"a":"\ud800\ud83d\ude00"})", nullptr,
                 "the arguments hold a lone surrogate (U+D800) at /a"},
        ArgsCase{"LoneSurrogateAsKey", R"({"\ud800":1})", nullptr,
                 "the arguments hold a lone surrogate (U+D800) in a key at the top level"},
        ArgsCase{"LoneSurrogateDeepInside", R"({"v":[1,{"k":["x","\udfff"]}]})", nullptr,
                 "the arguments hold a lone surrogate (U+DFFF) at /v/1/k/1"},
        ArgsCase{"Pair", R"({"a":"\ud83d\ude00"})", JsonValue{{"a", "\xF0\x9F\x98\x80"}}, ""},
        ArgsCase{"EscapedBackslashBeforeU", R"({"a":"\\ud800"})", JsonValue{{"a", "\\ud800"}}, ""},
        ArgsCase{"SurrogateAtTheEnd", R"({"a":"\ud800)", nullptr, kNotJson},
        ArgsCase{"BracketsInsideStrings", "{\"a\":\"" + std::string(1000, '[') + "\\\"{\"}",
                 JsonValue{{"a", std::string(1000, '[') + "\"{"}}, ""}),
    [](const ::testing::TestParamInfo<ArgsCase>& param) { return std::string(param.param.name); });

}  // namespace
}  // namespace velmor
