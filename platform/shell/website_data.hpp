#pragma once

// The web context shared by every web view: website data (cookies, local
// storage, caches) kept under the user's data and cache folders.

#include <string_view>

#include "platform/core/error.hpp"
#include "platform/shell/g_owned.hpp"

typedef struct _WebKitWebContext WebKitWebContext;

namespace velmor {

// Data under <user data folder>/<identifier>/webkit, caches under
// <user cache folder>/<identifier>/webkit; cookies in a SQLite file there.
// An error when neither folder can be found.
Result<GOwned<WebKitWebContext>> make_persistent_web_context(std::string_view identifier);

}  // namespace velmor
