#pragma once

// The bridge's page side in the shell's own script world. It runs in every
// frame, out of reach of the page's scripts, and relays the page's calls (DOM
// events "velmor:call" with the detail {id, command, args}, args being JSON
// text) to the shell together with its own frame's address and origin, which
// the page cannot change. Replies go back as "velmor:reply" events with the
// detail {id, ok: result} or {id, error: text}. Shell events arrive as
// "velmor:event".

#include <string_view>

namespace velmor {

inline constexpr std::string_view kBridgeWorld = "velmor-bridge";
inline constexpr std::string_view kBridgeHandler = "velmorBridge";

inline constexpr std::string_view kBridgeRelayScript = R"JS((() => {
  const handler = window.webkit.messageHandlers.velmorBridge;
  const send = (id, answer) =>
    window.dispatchEvent(new CustomEvent('velmor:reply', { detail: Object.assign({ id }, answer) }));
  window.addEventListener('velmor:call', (event) => {
    const call = event.detail;
    if (call === null || typeof call !== 'object') return;
    const { id, command, args } = call;
    handler.postMessage({ url: location.href, origin: self.origin, command, args }).then(
      (answer) => send(id, answer),
      (error) => send(id, { error: String(error && error.message ? error.message : error) }));
  });
})();)JS";

}  // namespace velmor
