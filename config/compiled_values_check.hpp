#pragma once

// The check the build runs on the compiled-in values before it links the
// program.

#include "config/compiled_values.hpp"
#include "platform/core/error.hpp"

namespace velmor {

// Reads the values with the program's own readers: the configuration record,
// the permission tables, the updater and navigation sections as start-up
// reads them, the SharePoint domain and the update key. The first value they
// refuse is the error, which names its build variable.
Status check_compiled_values(const CompiledValues& values);

}  // namespace velmor
