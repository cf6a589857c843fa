// velmor.deepLink: the velmor: address the program was started with.
(() => {
  const velmor = window.velmor;
  if (!velmor) return;
  velmor.deepLink = {
    getCurrent: () => velmor.call('plugin:deep-link|get_current'),
  };
})();
