// velmor.os: facts about the operating system.
(() => {
  const velmor = window.velmor;
  if (!velmor) return;
  const ask = (command) => () => velmor.call('plugin:os|' + command);
  velmor.os = {
    arch: ask('arch'),
    exeExtension: ask('exe_extension'),
    family: ask('family'),
    hostname: ask('hostname'),
    locale: ask('locale'),
    type: ask('os_type'),
    platform: ask('platform'),
    version: ask('version'),
  };
})();
