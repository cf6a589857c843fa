// The page side of the velmor bridge: window.velmor.call(command, args)
// returns a Promise for the command's result, rejected with its error text.
(() => {
  if (window.velmor) return;
  const pending = new Map();
  const handlers = new Map();
  let nextCall = 1;
  let nextHandler = 1;

  window.addEventListener('velmor:reply', (event) => {
    const reply = event.detail;
    if (reply === null || typeof reply !== 'object') return;
    const waiting = pending.get(reply.id);
    if (!waiting) return;
    pending.delete(reply.id);
    if ('error' in reply) waiting.reject(reply.error);
    else waiting.resolve(reply.ok);
  });

  window.addEventListener('velmor:event', (event) => {
    if (typeof event.detail !== 'string') return;
    const message = JSON.parse(event.detail);
    const handler = handlers.get(message.handler);
    if (handler) handler({ event: message.event, id: message.id, payload: message.payload });
  });

  function call(command, args = {}) {
    return new Promise((resolve, reject) => {
      const id = nextCall++;
      const detail = { id, command: String(command), args: JSON.stringify(args) };
      pending.set(id, { resolve, reject });
      window.dispatchEvent(new CustomEvent('velmor:call', { detail }));
    });
  }

  // Resolves with a function that removes the listener.
  async function listen(event, handler) {
    const number = nextHandler++;
    handlers.set(number, handler);
    let eventId;
    try {
      eventId = await call('plugin:event|listen', { event, handler: number });
    } catch (error) {
      handlers.delete(number);
      throw error;
    }
    return () => {
      handlers.delete(number);
      return call('plugin:event|unlisten', { event, eventId });
    };
  }

  async function once(event, handler) {
    const unlisten = await listen(event, (message) => {
      unlisten();
      handler(message);
    });
    return unlisten;
  }

  const emit = (event, payload) => call('plugin:event|emit', { event, payload });
  const emitTo = (target, event, payload) => call('plugin:event|emit_to', { target, event, payload });

  Object.defineProperty(window, 'velmor', {
    value: { call, event: { listen, once, emit, emitTo } },
    writable: false,
    configurable: false,
    enumerable: false,
  });
})();
