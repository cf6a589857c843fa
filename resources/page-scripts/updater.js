// velmor.updater: the update commands (granted to no page in this build).
(() => {
  const velmor = window.velmor;
  if (!velmor) return;
  const run = (command) => (args = {}) => velmor.call('plugin:updater|' + command, args);
  velmor.updater = {
    check: run('check'),
    download: run('download'),
    install: run('install'),
    downloadAndInstall: run('download_and_install'),
  };
})();
