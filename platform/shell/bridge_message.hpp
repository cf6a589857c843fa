#pragma once

// The bridge's messages between the relay and the shell, as JavaScript
// values. The relay posts the calling frame's address and origin, the command
// key and the page's arguments as JSON text, either as one string (a JSON
// line {url, origin, command}, a line break, then the arguments text) or as
// the object {url, origin, command, args} (args absent or null for none). The
// shell answers with the JSON text {"ok": result} or {"error": text}.

#include <jsc/jsc.h>

#include "platform/core/error.hpp"
#include "platform/core/json.hpp"
#include "platform/shell/bridge.hpp"

namespace velmor {

// The call a relay message carries, every text exactly as the page wrote it;
// the labels are left empty. A message of another shape is an error, and so
// is a command or an arguments text that holds a lone surrogate, which UTF-8
// cannot hold: "the command holds a lone surrogate (U+D800) at index 14".
Result<BridgeCall> read_bridge_message(JSCValue* message);

// The answer to the page as a new string value in `context`.
JSCValue* bridge_reply_value(JSCContext* context, const Result<JsonValue>& result);

}  // namespace velmor
