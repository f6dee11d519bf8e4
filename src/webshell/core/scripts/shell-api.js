// The shell API object, defined in every frame before the page's own
// scripts. Calls leave through a DOM event that the relay of the frame's
// private script world picks up; the relay adds the frame's true origin, so
// nothing the page writes here can change who the shell thinks is calling.
(function () {
  'use strict';
  if (Object.prototype.hasOwnProperty.call(window, '__WEBSHELL__')) return;

  var INVOKE = '__webshell:invoke';
  var REPLY = '__webshell:reply';
  var EVENT = '__webshell:event';
  var dispatch = EventTarget.prototype.dispatchEvent;
  var listen = EventTarget.prototype.addEventListener;
  var stringify = JSON.stringify;
  var parse = JSON.parse;
  var nextId = 1;
  var pending = new Map();
  var handlers = new Map(); // handler id -> { event, callback }

  listen.call(window, REPLY, function (e) {
    var detail = e.detail;
    if (typeof detail !== 'string') return;
    var space = detail.indexOf(' ');
    var id = Number(detail.slice(0, space));
    var call = pending.get(id);
    if (!call) return;
    pending.delete(id);
    var ok = detail.charAt(space + 1) === '1';
    var value;
    try { value = parse(detail.slice(space + 2)); } catch (err) { value = String(err); ok = false; }
    if (ok) call.resolve(value); else call.reject(value);
  });

  listen.call(window, EVENT, function (e) {
    var message;
    try { message = parse(e.detail); } catch (err) { return; }
    handlers.forEach(function (h, id) {
      if (h.event !== message.event) return;
      try { h.callback({ event: message.event, id: id, payload: message.payload }); } catch (err) { setTimeout(function () { throw err; }); }
    });
  });

  function bytesToBase64(bytes) {
    var binary = '';
    for (var i = 0; i < bytes.length; i += 0x8000) {
      binary += String.fromCharCode.apply(null, bytes.subarray(i, i + 0x8000));
    }
    return btoa(binary);
  }

  function invoke(cmd, args) {
    return new Promise(function (resolve, reject) {
      var id = nextId++;
      var body;
      if (args instanceof ArrayBuffer) args = new Uint8Array(args);
      if (ArrayBuffer.isView(args)) {
        var view = new Uint8Array(args.buffer, args.byteOffset, args.byteLength);
        body = '{"cmd":' + stringify(String(cmd)) + ',"bytes":"' + bytesToBase64(view) + '"}';
      } else {
        body = '{"cmd":' + stringify(String(cmd)) + ',"args":' + (args === undefined ? '{}' : stringify(args)) + '}';
      }
      pending.set(id, { resolve: resolve, reject: reject });
      dispatch.call(window, new CustomEvent(INVOKE, { detail: id + ' ' + body }));
    });
  }

  function listenFor(event, callback) {
    var id = nextId++;
    handlers.set(id, { event: String(event), callback: callback });
    return invoke('plugin:event|listen', { event: String(event), handler: id }).then(function () {
      return function unlisten() { return unlistenFrom(event, id); };
    }, function (err) { handlers.delete(id); throw err; });
  }

  function unlistenFrom(event, id) {
    handlers.delete(id);
    return invoke('plugin:event|unlisten', { event: String(event), handler: id });
  }

  function emit(event, payload) {
    return invoke('plugin:event|emit', { event: String(event), payload: payload === undefined ? null : payload });
  }

  var api = {
    core: Object.freeze({ invoke: invoke }),
    event: Object.freeze({ listen: listenFor, unlisten: unlistenFrom, emit: emit })
  };
  Object.defineProperty(window, '__WEBSHELL__', { value: Object.freeze(api), enumerable: false, configurable: false, writable: false });
})();
