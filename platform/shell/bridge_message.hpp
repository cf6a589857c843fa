#pragma once

// The bridge's messages between the web process module and the shell (see
// bridge_protocol.hpp): the call's parameters read into a BridgeCall, and the
// answer written as the reply's bytes.

#include <glib.h>

#include "platform/core/error.hpp"
#include "platform/core/json.hpp"
#include "platform/shell/bridge.hpp"

namespace velmor {

// The call the parameters carry, every text exactly as the page wrote it; the
// labels are left empty. Parameters of another shape, or a command or
// arguments that are no string, are "malformed bridge call". A command or an
// arguments text that holds a lone surrogate, which UTF-8 cannot hold, is the
// error that says where: "the command holds a lone surrogate (U+D800) at
// index 14".
Result<BridgeCall> read_bridge_message(GVariant* parameters);

// The answer as the reply's bytes: the JSON text {"ok": result} or {"error": text}.
GVariant* bridge_answer_bytes(const Result<JsonValue>& result);

}  // namespace velmor
