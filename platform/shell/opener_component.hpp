#pragma once

// The opener component ("opener"). Commands:
//   open_url {url}            the address, when the opener's scope allows it, to the system handler
//   reveal_item_in_dir {path} or {paths}: the absolute paths shown selected in the file manager,
//                             answered once it has been asked
//   open_path {path}          a file with its default application, when a scope entry {path} allows
//   it
// Scope entries are objects {url: glob} or {path: glob}; `*` matches any run of characters.
// A denied entry wins over an allowed one. Registers OpenerState on the application.

#include <memory>

#include "platform/shell/component.hpp"

namespace velmor {

// `link_clicks`: adds the page script that hands "_blank" and Ctrl/Shift link
// clicks with an http, https, mailto or tel address to open_url.
std::unique_ptr<Component> make_opener_component(bool link_clicks);

// The link-click page script.
extern const char* const kOpenerClickScript;

}  // namespace velmor
