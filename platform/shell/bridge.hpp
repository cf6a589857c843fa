#pragma once

// Decides and dispatches one bridge call under the permission tables.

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

// The relay's reply text: "1" + result JSON, or "0" + error text.
std::string encode_bridge_reply(const Result<JsonValue>& result);

}  // namespace velmor
