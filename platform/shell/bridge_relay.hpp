#pragma once

// The bridge's page side in the shell's own script world. It runs in every
// frame, out of reach of the page's scripts, and relays the page's calls
// (DOM events "velmor:call" with the text "<id>\n<command>\n<args JSON>") to
// the shell together with its own frame's address, which the page cannot
// change. Replies go back as "velmor:reply" events: "<id>\n1<result JSON>" or
// "<id>\n0<error text>". Shell events arrive as "velmor:event".

#include <string_view>

namespace velmor {

inline constexpr std::string_view kBridgeWorld = "velmor-bridge";
inline constexpr std::string_view kBridgeHandler = "velmorBridge";

inline constexpr std::string_view kBridgeRelayScript = R"JS((() => {
  const handler = window.webkit.messageHandlers.velmorBridge;
  const send = (id, body) =>
    window.dispatchEvent(new CustomEvent('velmor:reply', { detail: id + '\n' + body }));
  window.addEventListener('velmor:call', (event) => {
    const text = event.detail;
    if (typeof text !== 'string') return;
    const cut = text.indexOf('\n');
    if (cut <= 0) return;
    const id = text.slice(0, cut);
    handler.postMessage(location.href + '\n' + text.slice(cut + 1)).then(
      (reply) => send(id, reply),
      (error) => send(id, '0' + String(error && error.message ? error.message : error)));
  });
})();)JS";

}  // namespace velmor
