#pragma once

// The content rule list that stops a window's main-frame loads of its guarded
// hosts inside WebKit, before any request is sent: first request and every
// redirect hop alike; frames inside the page are not touched.

#include <memory>
#include <optional>
#include <string>

#include "platform/core/error.hpp"
#include "platform/shell/window.hpp"

typedef struct _WebKitUserContentFilter WebKitUserContentFilter;

namespace velmor {

using NavigationFilter = std::shared_ptr<WebKitUserContentFilter>;

// The rule list (WebKit content blocker JSON): a block rule for the main-frame
// documents on `hosts.domain` and its subdomains, then one
// ignore-previous-rules rule per allowed entry. The patterns see the address
// as WebKit serializes it and decide on its host alone, as the handler does:
// one trailing dot dropped, user info, port, path, query and fragment ignored.
// nullopt when no serialized address can name a guarded host.
std::optional<std::string> navigation_filter_rules(const GuardedHosts& hosts);

// The compiled rule list; null when there is nothing to stop. The compiler
// works in a private temporary folder, removed once the list is in memory; the
// main loop runs until it is done.
Result<NavigationFilter> compile_navigation_filter(const GuardedHosts& hosts);

}  // namespace velmor
