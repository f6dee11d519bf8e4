// The shell API object of one document. The backend evaluates this
// expression in the page's world of every frame before the page's own
// scripts and calls the function it yields with the frame's native entry:
//   post(text, answer)  sends one call (a string, or its UTF-8 bytes in a
//                       Uint8Array); answer(ok, json) settles it, once.
// The entry stamps each call with the frame's true origin itself, so nothing
// the page writes here or anywhere else can change who the shell thinks is
// calling. The function returns this document's event delivery,
// deliver(event, payloadJson), or null when the document already has an API.
(function (post, limit) {
  'use strict';
  if (Object.prototype.hasOwnProperty.call(window, '__WEBSHELL__')) return null;

  var TOO_LARGE = 'command call too large';
  var stringify = JSON.stringify;
  var parse = JSON.parse;
  var ceil = Math.ceil;
  // A large call goes over as UTF-8 bytes encoded here by the engine; the
  // entry then hands them on with no further conversion.
  var SHARED_FROM = 262144;
  var encoder = new TextEncoder();
  var encode = TextEncoder.prototype.encode;
  var nextId = 1;
  var handlers = new Map(); // handler id -> { event, callback }

  function bytesToBase64(bytes) {
    var binary = '';
    for (var i = 0; i < bytes.length; i += 0x8000) {
      binary += String.fromCharCode.apply(null, bytes.subarray(i, i + 0x8000));
    }
    return btoa(binary);
  }

  function invoke(cmd, args) {
    return new Promise(function (resolve, reject) {
      var body;
      if (args instanceof ArrayBuffer) args = new Uint8Array(args);
      if (ArrayBuffer.isView(args)) {
        var view = new Uint8Array(args.buffer, args.byteOffset, args.byteLength);
        // Four base64 characters for three bytes: refused before encoding.
        if (ceil(view.length / 3) * 4 > limit) return reject(TOO_LARGE);
        body = '{"cmd":' + stringify(String(cmd)) + ',"bytes":"' + bytesToBase64(view) + '"}';
      } else {
        body = '{"cmd":' + stringify(String(cmd)) + ',"args":' + (args === undefined ? '{}' : stringify(args)) + '}';
      }
      // A character is at least one byte of the text that is sent.
      if (body.length > limit) return reject(TOO_LARGE);
      var text = body.length >= SHARED_FROM ? encode.call(encoder, body) : body;
      body = null;
      if (text.length > limit) return reject(TOO_LARGE);
      post(text, function (ok, text) {
        var value;
        try { value = parse(text); } catch (err) { value = String(err); ok = false; }
        if (ok) resolve(value); else reject(value);
      });
    });
  }

  function deliver(event, payloadJson) {
    var payload;
    try { payload = parse(payloadJson); } catch (err) { return; }
    handlers.forEach(function (h, id) {
      if (h.event !== event) return;
      try { h.callback({ event: event, id: id, payload: payload }); } catch (err) { setTimeout(function () { throw err; }); }
    });
  }

  function listenFor(event, callback) {
    var id = nextId++;
    handlers.set(id, { event: String(event), callback: callback });
    return invoke('event.listen', { event: String(event), handler: id }).then(function () {
      return function unlisten() { return unlistenFrom(event, id); };
    }, function (err) { handlers.delete(id); throw err; });
  }

  function unlistenFrom(event, id) {
    handlers.delete(id);
    return invoke('event.unlisten', { event: String(event), handler: id });
  }

  function emit(event, payload) {
    return invoke('event.emit', { event: String(event), payload: payload === undefined ? null : payload });
  }

  var api = {
    core: Object.freeze({ invoke: invoke }),
    event: Object.freeze({ listen: listenFor, unlisten: unlistenFrom, emit: emit })
  };
  Object.defineProperty(window, '__WEBSHELL__', { value: Object.freeze(api), enumerable: false, configurable: false, writable: false });
  return deliver;
})
