// A page's call from real JavaScript values as the web process module sends
// it, read back by the shell, and the answers written back: texts that a
// line-based or C-string reading would cut, and strings UTF-8 cannot hold.

#include "platform/shell/bridge_message.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/shell/bridge_protocol.hpp"
#include "platform/shell/g_owned.hpp"
#include "platform/shell/web_process/bridge_call_parameters.hpp"

namespace velmor {
namespace {

const std::string kReplacement = "\xEF\xBF\xBD";  // U+FFFD

// Each test owns one JavaScriptCore context, created with the fixture and released in TearDown.
// Every value evaluated in it is kept in values_ for as long as the fixture lives.
class BridgeMessage : public ::testing::Test {
 protected:
  void TearDown() override { g_object_unref(js_); }

  JSCValue* evaluate(const std::string& source) {
    // The length is passed with the source, so the whole string is evaluated as given.
    JSCValue* value = jsc_context_evaluate(js_, source.c_str(), static_cast<gssize>(source.size()));
    values_.emplace_back(value);
    return value;
  }

  // A call whose command and arguments are the JavaScript expressions given.
  Result<BridgeCall> read(const std::string& command, const std::string& args = "'{}'") {
    // bridge_call_parameters builds the message from a frame URL, an origin and the two JavaScript
    // values, the way the web process sends it. ref_sink takes its floating reference, so
    // g_autoptr drops the variant once it has been read.
    g_autoptr(GVariant) parameters = g_variant_ref_sink(bridge_call_parameters(
        "https://chat.test/a", "https://chat.test", evaluate(command), evaluate(args)));
    return read_bridge_message(parameters);
  }

  JSCContext* js_ = jsc_context_new();
  std::vector<GOwned<JSCValue>> values_;
};

TEST_F(BridgeMessage, KeysArriveExactlyAsThePageWroteThem) {
  struct Case {
    const char* js;
    std::string key;
  };
  // Each key holds something that a reading by lines or by C strings would cut or change: a
  // newline, a carriage return, a NUL, a line separator, non-ASCII text, and a real U+FFFD. The
  // U+FFFD is kept as it is.
  const Case cases[] = {
      {"'plugin:os|arch'", "plugin:os|arch"},
      {"''", ""},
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

TEST_F(BridgeMessage, ArgumentsTextArrivesExactly) {
  struct Case {
    const char* js;
    std::string args_json;
  };
  const Case cases[] = {
      {"JSON.stringify({a: 'x\\ud800\\u0000y'})", R"({"a":"x\ud800\u0000y"})"},
      {"'{\"a\":\"\\ufffd\\n\\u0000\"}\\n{}'",
       "{\"a\":\"" + kReplacement + "\n" + std::string(1, '\0') + "\"}\n{}"},
      {"JSON.stringify({v: 'x\\u2028y\\ud83d\\ude00'})",
       "{\"v\":\"x\xE2\x80\xA8y\xF0\x9F\x98\x80\"}"},
      {"''", ""},
      {"undefined", ""},
      {"null", ""},
  };
  for (const Case& c : cases) {
    auto call = read("'plugin:os|arch'", c.js);
    ASSERT_TRUE(call) << c.js;
    EXPECT_EQ(call->args_json, c.args_json) << c.js;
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
      {"'\\ufffd\\ud800'", "'{}'", "the command holds a lone surrogate (U+D800) at index 1"},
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

TEST_F(BridgeMessage, ValuesThatAreNoStringsAreMalformed) {
  struct Case {
    const char* command;
    const char* args;
  };
  // A command must be a string even though the arguments may be undefined or null. Numbers and
  // objects are refused in either place.
  const Case cases[] = {
      {"undefined", "'{}'"},        {"null", "'{}'"},          {"5", "'{}'"}, {"({})", "'{}'"},
      {"'plugin:os|arch'", "({})"}, {"'plugin:os|arch'", "5"},
  };
  for (const Case& c : cases) {
    auto call = read(c.command, c.args);
    ASSERT_FALSE(call) << c.command << " " << c.args;
    EXPECT_EQ(call.error().message(), "malformed bridge call");
  }
}

TEST_F(BridgeMessage, ParametersOfAnotherShapeAreMalformed) {
  // Each text differs in one place from the shape that read_bridge_message accepts: one member
  // fewer or more, another byte before the command or the arguments, or another command value. All
  // must be refused with the same message.
  const char* texts[] = {
      "('https://chat.test/', 'https://chat.test', byte 0x74, b'c', byte 0x74)",
      "('https://chat.test/', 'https://chat.test', byte 0x74, b'c', byte 0x74, b'{}', 1)",
      "('https://chat.test/', 'https://chat.test', byte 0x3f, b'c', byte 0x74, b'{}')",
      "('https://chat.test/', 'https://chat.test', byte 0x74, b'c', byte 0x3f, b'{}')",
      "('https://chat.test/', 'https://chat.test', byte 0x74, [byte 0xff], byte 0x74, b'{}')",
      "('https://chat.test/', 'https://chat.test', byte 0x6a, b'5', byte 0x74, b'{}')",
      "('https://chat.test/', 'https://chat.test', byte 0x6a, b'\"a', byte 0x74, b'{}')",
  };
  for (const char* text : texts) {
    g_autoptr(GVariant) parameters = g_variant_parse(nullptr, text, nullptr, nullptr, nullptr);
    ASSERT_NE(parameters, nullptr) << text;
    auto call = read_bridge_message(parameters);
    ASSERT_FALSE(call) << text;
    EXPECT_EQ(call.error().message(), "malformed bridge call") << text;
  }
  // A null variant is refused the same way rather than read.
  auto none = read_bridge_message(nullptr);
  ASSERT_FALSE(none);
  EXPECT_EQ(none.error().message(), "malformed bridge call");
}

TEST_F(BridgeMessage, AnswersCarryResultsAndErrorTextsExactly) {
  // bridge_answer_bytes gives a byte-array variant. Reading it as a fixed array of one-byte
  // elements, with its size, keeps any NUL inside the text.
  auto answer_text = [](const Result<JsonValue>& result) {
    g_autoptr(GVariant) bytes = g_variant_ref_sink(bridge_answer_bytes(result));
    gsize size = 0;
    const void* data = g_variant_get_fixed_array(bytes, &size, 1);
    return std::string(static_cast<const char*>(data), size);
  };
  auto ok = read_json(answer_text(JsonValue{{"n", 7}, {"s", "a\nb"}}));
  ASSERT_TRUE(ok);
  // A result is wrapped as {"ok": value}.
  EXPECT_EQ(*ok, (JsonValue{{"ok", {{"n", 7}, {"s", "a\nb"}}}}));

  constexpr char kText[] = "Command plugin:os|arch\r\n\0zzz not allowed by ACL";
  // sizeof counts the literal's terminating NUL, so subtracting one drops only that NUL and keeps
  // the CR, the LF and the inner NUL. The error must come back as {"error": text} with all of
  // them.
  const std::string text(kText, sizeof kText - 1);
  auto error = read_json(answer_text(ErrorValue(text)));
  ASSERT_TRUE(error);
  EXPECT_EQ(*error, (JsonValue{{"error", text}}));
}

}  // namespace
}  // namespace velmor
