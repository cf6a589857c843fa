#pragma once

// A page's call as the web process module sends it to the shell (see
// bridge_protocol.hpp), from the values the page passed.

#include <jsc/jsc.h>

namespace velmor {

// A new floating (ssyayyay) value: the calling document's address and origin,
// then the command and the arguments text, each in the form that keeps it
// exactly.
GVariant* bridge_call_parameters(const char* url, const char* origin, JSCValue* command,
                                 JSCValue* args);

}  // namespace velmor
