// velmor.opener: addresses and files handed to the system handler.
(() => {
  const velmor = window.velmor;
  if (!velmor) return;
  velmor.opener = {
    openUrl: (url) => velmor.call('plugin:opener|open_url', { url: String(url) }),
    openPath: (path) => velmor.call('plugin:opener|open_path', { path: String(path) }),
    revealItemInDir: (path) =>
      velmor.call('plugin:opener|reveal_item_in_dir', Array.isArray(path) ? { paths: path } : { path }),
  };
})();
