#include "platform/shell/opener_component.hpp"

namespace velmor {

// A primary-button click not yet handled by the page, without Meta or Alt, on
// the nearest anchor of its composed path, whose target is "_blank" or made
// with Ctrl or Shift: http, https, mailto and tel addresses go to the opener.
const char* const kOpenerClickScript = R"JS((() => {
  const velmor = window.velmor;
  if (!velmor) return;
  const protocols = ['http:', 'https:', 'mailto:', 'tel:'];
  window.addEventListener('click', (event) => {
    if (event.defaultPrevented || event.button !== 0 || event.metaKey || event.altKey) return;
    const anchor = event.composedPath().find(
      (node) => typeof node.nodeName === 'string' && node.nodeName.toUpperCase() === 'A');
    if (!anchor || !anchor.href || !(anchor.target === '_blank' || event.ctrlKey || event.shiftKey)) return;
    let url;
    try {
      url = new URL(anchor.href);
    } catch (_) {
      return;
    }
    if (!protocols.includes(url.protocol)) return;
    event.preventDefault();
    velmor.call('plugin:opener|open_url', { url: url.href }).catch(() => {});
  });
})();)JS";

}  // namespace velmor
