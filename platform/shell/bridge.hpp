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
  std::string frame_url;     // the address of the frame that made the call
  std::string frame_origin;  // that frame's origin as the engine serialises it: "null" when opaque
  std::string key;           // the command key as the page sent it
  std::string args_json;     // the page's arguments as JSON text; empty for none
  std::string window_label;
  std::string webview_label;
};

// Called at most once, on the main thread; also released there.
using BridgeReply = std::function<void(Result<JsonValue>)>;

// Must be called on the main thread. A frame whose origin is opaque (a
// sandboxed frame, a data: document) gets no grant, whatever its address.
void dispatch_bridge_call(const ApplicationHandle& app, BridgeCall call, BridgeReply reply);

// Arrays and objects in a call's arguments nest at most this deep.
inline constexpr std::size_t kMaxBridgeArgsNesting = 128;

// The page's arguments as a component receives them: an object. Missing or
// null arguments give an empty object. Text that is no JSON, a lone
// surrogate in any string (as read_json refuses it), any value but an
// object, and arguments nested deeper than kMaxBridgeArgsNesting are refused.
Result<JsonValue> parse_bridge_args(std::string_view args_json);

}  // namespace velmor
