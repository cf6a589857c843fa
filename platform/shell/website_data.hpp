#pragma once

// The web context shared by every web view: website data (cookies, local
// storage, caches) kept under the user's XDG data and cache folders.

#include <string_view>

#include "platform/shell/g_owned.hpp"

typedef struct _WebKitWebContext WebKitWebContext;

namespace velmor {

// Data under $XDG_DATA_HOME/<identifier>/webkit, caches under
// $XDG_CACHE_HOME/<identifier>/webkit; cookies in a SQLite file there.
GOwned<WebKitWebContext> make_persistent_web_context(std::string_view identifier);

}  // namespace velmor
