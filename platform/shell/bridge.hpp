#pragma once

// Decides and dispatches one bridge call under the permission tables.

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>

#include "platform/app/application.hpp"
#include "platform/core/error.hpp"
#include "platform/core/json.hpp"

namespace velmor {

struct BridgeCall {
  std::string frame_url;  // the address of the frame that made the call
  std::string key;        // the command key as the page sent it
  std::string args_json;
  std::string window_label;
  std::string webview_label;
};

// Called once, on the main thread.
using BridgeReply = std::function<void(Result<JsonValue>)>;

// Must be called on the main thread.
void dispatch_bridge_call(const ApplicationHandle& app, BridgeCall call, BridgeReply reply);

// The relay's message "<frame url>\n<key>\n<args JSON>" split into its parts.
bool parse_bridge_message(std::string_view message, BridgeCall& call);

// Arrays and objects in a call's arguments nest at most this deep.
inline constexpr std::size_t kMaxBridgeArgsNesting = 128;

// The page's arguments as a component receives them: an object. Missing,
// null or unreadable arguments give an empty object; any other value, and
// arguments nested deeper than kMaxBridgeArgsNesting, are refused.
Result<JsonValue> parse_bridge_args(std::string_view args_json);

// The relay's reply text: "1" + result JSON, or "0" + error text.
std::string encode_bridge_reply(const Result<JsonValue>& result);

}  // namespace velmor
