// velmor.dialog, and alert() and confirm() routed through the message box.
// A synchronous confirm() cannot wait for the box, so it answers false: the
// page never sees a consent the user did not give.
(() => {
  const velmor = window.velmor;
  if (!velmor) return;
  const message = (text, options = {}) =>
    velmor.call('plugin:dialog|message', Object.assign({ message: String(text) }, options));
  const question = (text, options) => message(text, options).then((answer) => answer === true, () => false);
  velmor.dialog = {
    message,
    ask: question,
    confirm: question,
  };
  window.alert = (text) => {
    message(text === undefined ? '' : text).catch(() => {});
  };
  window.confirm = (text) => {
    question(text === undefined ? '' : text);
    return false;
  };
})();
