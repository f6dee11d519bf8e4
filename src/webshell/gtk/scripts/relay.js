// Runs in the shell's private script world of every frame; page scripts can
// neither see it nor reach its message handler. It stamps each call with the
// frame's own origin (self.origin: "null" in a sandboxed frame) and carries
// the answer back to the pending call of this very document. When the
// document goes away, so does this world's promise, and the answer is dropped.
// A window that a page opened shares its opener's channel in the engine, so
// calls from it say so (" opened" after the origin), read when this document
// starts, before any of the page's scripts could cut its opener.
(function () {
  'use strict';
  var handlers = window.webkit && window.webkit.messageHandlers;
  var channel = handlers && handlers.webshell;
  if (!channel) return;
  var opened = window.top.opener !== null;
  var stamp = self.origin + (opened ? ' opened' : '') + '\n';

  window.addEventListener('__webshell:invoke', function (e) {
    var detail = e.detail;
    if (typeof detail !== 'string') return;
    var space = detail.indexOf(' ');
    if (space < 1) return;
    var id = detail.slice(0, space);
    var answer = function (reply) {
      window.dispatchEvent(new CustomEvent('__webshell:reply', { detail: id + ' ' + reply }));
    };
    channel.postMessage(stamp + detail.slice(space + 1)).then(answer, function (err) {
      answer('0' + JSON.stringify(String(err && err.message || err)));
    });
  });

  // The shell delivers events into this world of the top frame.
  globalThis.__webshellDeliver = function (event, payload) {
    window.dispatchEvent(new CustomEvent('__webshell:event', { detail: '{"event":' + JSON.stringify(event) + ',"payload":' + payload + '}' }));
  };
})();
