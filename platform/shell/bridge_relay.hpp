#pragma once

// The bridge's page side in the shell's own script world. It runs in every
// frame, out of reach of the page's scripts, and relays the page's calls to
// the shell together with its own frame's address and origin, which the page
// cannot change. A call is a DOM event "velmor:call" whose detail is the JSON
// line [id, command], then a line break and the arguments as JSON text (none
// without the line break). A reply goes back as a "velmor:reply" event whose
// detail is the call's id, a line break and the shell's answer as JSON text:
// {"ok": result} or {"error": text}. Shell events arrive as "velmor:event".
//
// A call whose command and arguments are well-formed texts reaches the shell
// as one string: the JSON line {url, origin, command}, a line break, then the
// arguments text. Any other call goes as the object {url, origin, command,
// args}, for the shell to refuse with its reason; so do long arguments, which
// the engine carries much faster inside an object than as a whole message.

#include <string_view>

namespace velmor {

inline constexpr std::string_view kBridgeWorld = "velmor-bridge";
inline constexpr std::string_view kBridgeHandler = "velmorBridge";

inline constexpr std::string_view kBridgeRelayScript = R"JS((() => {
  const handler = window.webkit.messageHandlers.velmorBridge;
  const kLongArguments = 65536;
  const send = (id, answer) =>
    window.dispatchEvent(new CustomEvent('velmor:reply', { detail: id + '\n' + answer }));
  const failed = (error) =>
    JSON.stringify({ error: String(error && error.message ? error.message : error) });
  window.addEventListener('velmor:call', (event) => {
    const call = event.detail;
    if (typeof call !== 'string') return;
    const lineEnd = call.indexOf('\n');
    let head;
    try {
      head = JSON.parse(lineEnd < 0 ? call : call.slice(0, lineEnd));
    } catch (error) {
      return;
    }
    if (!Array.isArray(head)) return;
    const id = head[0];
    const command = head[1];
    const args = lineEnd < 0 ? '' : call.slice(lineEnd + 1);
    const url = location.href;
    const origin = self.origin;
    const text = typeof command === 'string' && command.isWellFormed() &&
                 args.length <= kLongArguments && args.isWellFormed();
    const message = text ? JSON.stringify({ url, origin, command }) + '\n' + args
                         : { url, origin, command, args };
    handler.postMessage(message).then(
      (answer) => send(id, answer),
      (error) => send(id, failed(error)));
  });
})();)JS";

}  // namespace velmor
