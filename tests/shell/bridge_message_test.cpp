// The relay's messages read from real JavaScript values, and the answers
// written back, with texts that a line-based or C-string reading would cut.

#include "platform/shell/bridge_message.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/shell/g_owned.hpp"

namespace velmor {
namespace {

const std::string kReplacement = "\xEF\xBF\xBD";  // U+FFFD

class BridgeMessage : public ::testing::Test {
 protected:
  void TearDown() override { g_object_unref(js_); }

  JSCValue* evaluate(const std::string& source) {
    JSCValue* value = jsc_context_evaluate(js_, source.c_str(), static_cast<gssize>(source.size()));
    values_.emplace_back(value);
    return value;
  }

  // A message whose command is the JavaScript expression `command`.
  Result<BridgeCall> read(const std::string& command, const std::string& args = "'{}'") {
    return read_bridge_message(
        evaluate("({url: 'https://chat.test/a', origin: 'https://chat.test', "
                 "command: " +
                 command + ", args: " + args + "})"));
  }

  // Whether the JavaScript expression `check` holds for `r`, the answer that
  // the reply value's JSON text holds.
  bool holds(JSCValue* reply, const std::string& check) {
    if (!jsc_value_is_string(reply)) return false;
    jsc_context_set_value(js_, "reply", reply);
    return jsc_value_to_boolean(
        evaluate("(() => { const r = JSON.parse(reply); return " + check + "; })()"));
  }

  // A message in the relay's text form: the head line, then `args`, both
  // JavaScript expressions.
  Result<BridgeCall> read_text(const std::string& head, const std::string& args) {
    return read_bridge_message(evaluate("JSON.stringify(" + head + ") + '\\n' + " + args));
  }

  JSCContext* js_ = jsc_context_new();
  std::vector<GOwned<JSCValue>> values_;
};

TEST_F(BridgeMessage, KeysArriveExactlyAsThePageWroteThem) {
  struct Case {
    const char* js;
    std::string key;
  };
  const Case cases[] = {
      {"'plugin:os|arch'", "plugin:os|arch"},
      {"'plugin:os|arch\\nzzz'", "plugin:os|arch\nzzz"},
      {"'plugin:os|arch\\rzzz'", "plugin:os|arch\rzzz"},
      {"'plugin:os|arch\\u0000zzz'", std::string("plugin:os|arch\0zzz", 18)},
      {"'plugin:os|arch\\u2028\\u00e9\\ud83d\\ude00'",
       "plugin:os|arch\xE2\x80\xA8\xC3\xA9\xF0\x9F\x98\x80"},
      {"'plugin:os|arch\\ufffd\\u0000'", "plugin:os|arch" + kReplacement + std::string(1, '\0')},
  };
  for (const Case& c : cases) {
    auto call = read(c.js);
    ASSERT_TRUE(call) << c.js;
    EXPECT_EQ(call->key, c.key) << c.js;
    EXPECT_EQ(call->frame_url, "https://chat.test/a");
    EXPECT_EQ(call->frame_origin, "https://chat.test");
    EXPECT_EQ(call->args_json, "{}");
  }
}

TEST_F(BridgeMessage, ArgumentsTextKeepsWhatJsonStringifyWrote) {
  auto call = read("'plugin:os|arch'", "JSON.stringify({a: 'x\\ud800\\u0000y'})");
  ASSERT_TRUE(call);
  EXPECT_EQ(call->args_json, R"({"a":"x\ud800\u0000y"})");
  for (const char* none : {"undefined", "null"}) {
    auto without = read("'plugin:os|arch'", none);
    ASSERT_TRUE(without) << none;
    EXPECT_EQ(without->args_json, "") << none;
  }
}

// UTF-8 cannot hold a lone surrogate: a command or an arguments text that
// holds one is refused, and the error says where.
TEST_F(BridgeMessage, LoneSurrogatesAreRefusedWithTheirIndex) {
  struct Case {
    const char* command;
    const char* args;
    std::string error;
  };
  const Case cases[] = {
      {"'plugin:os|arch\\ud800zzz'", "'{}'",
       "the command holds a lone surrogate (U+D800) at index 14"},
      {"'\\udc00'", "'{}'", "the command holds a lone surrogate (U+DC00) at index 0"},
      {"'\\u00e9\\ud83d\\ude00\\u0000\\udbff\\udbff'", "'{}'",
       "the command holds a lone surrogate (U+DBFF) at index 4"},
      {"'plugin:os|arch'", "'{\"a\":\"x\\ud800\"}'",
       "the arguments hold a lone surrogate (U+D800) at index 7 of their text"},
      {"'plugin:os|arch'", "'{\"a\":\"\\udfff'",
       "the arguments hold a lone surrogate (U+DFFF) at index 6 of their text"},
  };
  for (const Case& c : cases) {
    auto call = read(c.command, c.args);
    ASSERT_FALSE(call) << c.command << " " << c.args;
    EXPECT_EQ(call.error().message(), c.error);
  }
}

TEST_F(BridgeMessage, TextFormCarriesTheCallExactly) {
  struct Case {
    const char* command;
    const char* args;
    std::string key;
    std::string args_json;
  };
  const Case cases[] = {
      {"'plugin:os|arch'", "'{}'", "plugin:os|arch", "{}"},
      {"'plugin:os|arch\\nzzz\\u0000'", "''", std::string("plugin:os|arch\nzzz\0", 19), ""},
      {"'plugin:os|arch\\ufffd'", "'{\"a\":\"\\ufffd\\n\\u0000\"}\\n{}'",
       "plugin:os|arch" + kReplacement,
       "{\"a\":\"" + kReplacement + "\n" + std::string(1, '\0') + "\"}\n{}"},
      {"'\\u2028\\ud83d\\ude00'", "JSON.stringify({v: 'x\\u2028y'})",
       "\xE2\x80\xA8\xF0\x9F\x98\x80", "{\"v\":\"x\xE2\x80\xA8y\"}"},
  };
  for (const Case& c : cases) {
    auto call = read_text(
        std::string("{url: 'https://chat.test/a', origin: 'null', command: ") + c.command + "}",
        c.args);
    ASSERT_TRUE(call) << c.command << " " << c.args;
    EXPECT_EQ(call->key, c.key) << c.command;
    EXPECT_EQ(call->args_json, c.args_json) << c.args;
    EXPECT_EQ(call->frame_url, "https://chat.test/a");
    EXPECT_EQ(call->frame_origin, "null");
  }
}

TEST_F(BridgeMessage, OtherShapesAreMalformed) {
  const char* messages[] = {
      "'plugin:os|arch'",
      "null",
      "({url: 'https://chat.test/', origin: 'https://chat.test', args: '{}'})",
      "({url: 'https://chat.test/', origin: 'https://chat.test', command: 5})",
      "({url: 'https://chat.test/', origin: 'https://chat.test', command: 'c', args: {}})",
      "({url: 'https://chat.test/', command: 'c'})",
      "({origin: 'https://chat.test', command: 'c'})",
      "5",
      "'{\"url\":\"https://chat.test/\",\"origin\":\"https://chat.test\",\"command\":\"c\"}'",
      "'{\"url\":\"https://chat.test/\",\"origin\":\"https://chat.test\"}\\n{}'",
      "'{\"url\":\"https://chat.test/\",\"origin\":5,\"command\":\"c\"}\\n{}'",
      "'[\"https://chat.test/\",\"https://chat.test\",\"c\"]\\n{}'",
      "'{\"url\":\"https://chat.test/\",\"origin\":\"https://chat.test\",\"command\":\"c\"\\n{}'",
  };
  for (const char* message : messages) {
    auto call = read_bridge_message(evaluate(message));
    ASSERT_FALSE(call) << message;
    EXPECT_EQ(call.error().message(), "malformed bridge call");
  }
}

TEST_F(BridgeMessage, AnswersCarryResultsAndErrorTextsExactly) {
  JSCValue* ok = bridge_reply_value(js_, JsonValue{{"n", 7}, {"s", "a\nb"}});
  values_.emplace_back(ok);
  EXPECT_TRUE(holds(ok, "!('error' in r) && r.ok.n === 7 && r.ok.s === 'a\\nb'"));

  constexpr char kText[] = "Command plugin:os|arch\r\n\0zzz not allowed by ACL";
  std::string text(kText, sizeof kText - 1);
  JSCValue* error = bridge_reply_value(js_, ErrorValue(text));
  values_.emplace_back(error);
  EXPECT_TRUE(holds(error,
                    "!('ok' in r) && r.error === "
                    "'Command plugin:os|arch\\r\\n\\u0000zzz not allowed by ACL'"));
}

}  // namespace
}  // namespace velmor
