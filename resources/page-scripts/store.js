// velmor.store: persistent key-value stores, one JSON file each.
(() => {
  const velmor = window.velmor;
  if (!velmor) return;
  const run = (command, args) => velmor.call('plugin:store|' + command, args);

  class Store {
    constructor(path) {
      this.path = path;
    }
    set(key, value) { return run('set', { path: this.path, key, value }); }
    get(key) { return run('get', { path: this.path, key }); }
    has(key) { return run('has', { path: this.path, key }); }
    delete(key) { return run('delete', { path: this.path, key }); }
    clear() { return run('clear', { path: this.path }); }
    reset() { return run('reset', { path: this.path }); }
    keys() { return run('keys', { path: this.path }); }
    values() { return run('values', { path: this.path }); }
    entries() { return run('entries', { path: this.path }); }
    length() { return run('length', { path: this.path }); }
    reload() { return run('reload', { path: this.path }); }
    save() { return run('save', { path: this.path }); }
  }

  velmor.store = {
    Store,
    async load(path, options = {}) {
      return new Store(await run('load', Object.assign({ path }, options)));
    },
    async getStore(path) {
      const found = await run('get_store', { path });
      return found === null ? null : new Store(found);
    },
  };
})();
