#pragma once

// The shipped tables, built once for every test of this program.

#include "config/app_context.hpp"

namespace velmor::testing {

const AppContext& shipped_context();

}  // namespace velmor::testing
