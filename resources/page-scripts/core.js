// The page side of the velmor bridge: window.velmor.call(command, args)
// returns a Promise for the command's result, rejected with its error text.
(() => {
  if (window.velmor) return;
  // The shell's entry point in this document: post(command, argsText, onAnswer).
  const post = window.velmorBridgePost;
  const handlers = new Map();  // by number: { event, handler, eventId }
  let nextHandler = 1;
  // Names this document to the shell: its events carry the token back, and
  // every other document, in this frame or another, leaves them alone.
  const documentToken = Array.from(crypto.getRandomValues(new Uint8Array(16)), (byte) =>
    byte.toString(16).padStart(2, '0')).join('');

  // An answer is the JSON text {"ok": result} or {"error": text}.
  const parse = JSON.parse;

  window.addEventListener('velmor:event', (event) => {
    if (typeof event.detail !== 'string') return;
    const message = JSON.parse(event.detail);
    if (message.document !== documentToken) return;
    const listener = handlers.get(message.handler);
    if (!listener) return;
    event.preventDefault();  // tells the shell that the listener's document took it
    listener.handler({ event: message.event, id: message.id, payload: message.payload });
  });

  // A page in the back-forward cache runs none of its code: the answers that
  // arrive while it is there settle once it is shown again.
  let held = null;
  const settleHeld = () => {
    const answers = held;
    held = null;
    for (const settle of answers ?? []) settle();
  };
  window.addEventListener('pagehide', (event) => {
    if (event.isTrusted && event.persisted) held ??= [];
  });

  // The shell drops a page's listeners when another page replaces it; a page
  // restored from the back-forward cache registers its listeners again.
  window.addEventListener('pageshow', (event) => {
    if (!event.isTrusted || !event.persisted) return;
    setTimeout(settleHeld);
    for (const number of handlers.keys()) register(number).catch(() => {});
  });

  function call(command, args = {}) {
    return new Promise((resolve, reject) => {
      post(String(command), JSON.stringify(args), (text) => {
        const settle = () => {
          const answer = parse(text);
          if ('error' in answer) reject(answer.error);
          else resolve(answer.ok);
        };
        if (held) held.push(settle);
        else settle();
      });
    });
  }

  async function register(number) {
    const listener = handlers.get(number);
    const args = { event: listener.event, handler: number, document: documentToken };
    listener.eventId = await call('plugin:event|listen', args);
  }

  // Resolves with a function that removes the listener.
  async function listen(event, handler) {
    const number = nextHandler++;
    const listener = { event, handler, eventId: undefined };
    handlers.set(number, listener);
    try {
      await register(number);
    } catch (error) {
      handlers.delete(number);
      throw error;
    }
    return () => {
      handlers.delete(number);
      return call('plugin:event|unlisten', { event, eventId: listener.eventId });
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
