#include "platform/shell/opener_component.hpp"

namespace velmor {

// A primary-button click not yet handled by the page, without Meta or Alt, on
// the nearest anchor of its composed path, whose target is "_blank" or made
// with Ctrl or Shift: http, https, mailto and tel addresses go to the opener.
// An SVG anchor carries its address and target as animated strings, and its
// address unresolved.
const char* const kOpenerClickScript = R"JS((() => {
  const velmor = window.velmor;
  if (!velmor) return;
  const protocols = ['http:', 'https:', 'mailto:', 'tel:'];
  const text = (value) =>
    typeof value === 'string' ? value : value && typeof value.baseVal === 'string' ? value.baseVal : '';
  window.addEventListener('click', (event) => {
    if (event.defaultPrevented || event.button !== 0 || event.metaKey || event.altKey) return;
    const anchor = event.composedPath().find(
      (node) => typeof node.nodeName === 'string' && node.nodeName.toUpperCase() === 'A');
    if (!anchor) return;
    const address = text(anchor.href);
    if (!address || !(text(anchor.target) === '_blank' || event.ctrlKey || event.shiftKey)) return;
    let url;
    try {
      url = new URL(address, anchor.baseURI);
    } catch (_) {
      return;
    }
    if (!protocols.includes(url.protocol)) return;
    event.preventDefault();
    velmor.call('plugin:opener|open_url', { url: url.href }).catch(() => {});
  });
})();)JS";

}  // namespace velmor
