// Desktop bridge: answers the panel's "kivro.tts.*" messages with the shell's
// native speech. Runs in the top-level document before the page's scripts.
// The maker's domain below is filled in when the shell is built.
(function () {
  'use strict';

  if (window.__KIVRO_DESKTOP_BRIDGE_INSTALLED__) {
    return;
  }
  window.__KIVRO_DESKTOP_BRIDGE_INSTALLED__ = true;
  window.__KIVRO_DESKTOP__ = true;

  var MAKER_DOMAIN = '@KIVRO_MAKER_DOMAIN@';
  var MAX_TEXT = 400;
  var DEFAULT_LANG = 'fa-IR';
  var DEFAULT_RATE = 1.0;
  var TYPE_PREFIX = 'kivro.tts.';

  // Taken now, before the page's scripts run, so that later changes to these
  // globals do not change how messages are judged.
  var URLParser = window.URL;
  var PromiseType = window.Promise;
  var trim = String.prototype.trim;

  var nativeTtsProbed = false;
  var nativeTtsAvailable = false;

  function ownOrigin() {
    return typeof window.origin === 'string' ? window.origin : window.location.origin;
  }

  function isTrustedOrigin(origin) {
    if (origin === ownOrigin()) {
      return true;
    }
    var host;
    try {
      host = new URLParser(origin).hostname;
    } catch (e) {
      return false;
    }
    if (MAKER_DOMAIN.length > 0) {
      if (host === MAKER_DOMAIN) {
        return true;
      }
      var suffix = '.' + MAKER_DOMAIN;
      if (host.length > suffix.length && host.slice(-suffix.length) === suffix) {
        return true;
      }
    }
    return host === 'localhost' || host === '127.0.0.1';
  }

  // Calls a shell command; nothing when the shell API is missing or fails.
  function invoke(name, args) {
    try {
      var api = window.__WEBSHELL__;
      if (!api) {
        return undefined;
      }
      var core = api.core;
      if (!core) {
        return undefined;
      }
      var call = core.invoke;
      if (typeof call !== 'function') {
        return undefined;
      }
      return call.call(core, name, args);
    } catch (e) {
      return undefined;
    }
  }

  function isThenable(value) {
    try {
      return !!value && typeof value.then === 'function';
    } catch (e) {
      return false;
    }
  }

  // Asks the shell once per document whether it can speak. While that first
  // question is open, every further probe settles to false at once.
  function probeNativeTts() {
    if (nativeTtsProbed) {
      return PromiseType.resolve(nativeTtsAvailable);
    }
    nativeTtsProbed = true;
    var pending = invoke('tts_available', {});
    if (!isThenable(pending)) {
      nativeTtsAvailable = false;
      return PromiseType.resolve(false);
    }
    return PromiseType.resolve(pending).then(
      function (answer) {
        nativeTtsAvailable = !!answer;
        return nativeTtsAvailable;
      },
      function () {
        nativeTtsAvailable = false;
        return false;
      }
    );
  }

  function handleSpeak(data) {
    var text = typeof data.text === 'string' ? trim.call(data.text.slice(0, MAX_TEXT)) : '';
    if (text === '') {
      return;
    }
    var lang = typeof data.lang === 'string' ? data.lang : DEFAULT_LANG;
    var rate = data.rate;
    if (!(typeof rate === 'number' && rate > 0 && rate <= 2)) {
      rate = DEFAULT_RATE;
    }
    probeNativeTts().then(function (available) {
      if (available) {
        invoke('tts_speak', { text: text, lang: lang, rate: rate });
      }
    });
  }

  function handlePing(event) {
    var target = event.source || window;
    var targetOrigin = event.origin === 'null' ? '*' : event.origin;
    probeNativeTts().then(function (available) {
      if (!available) {
        return;
      }
      try {
        target.postMessage({ type: 'kivro.tts.pong' }, targetOrigin);
      } catch (e) {
        // The frame may be gone or refuse the message; there is no one to tell.
      }
    });
  }

  window.addEventListener('message', function (event) {
    var data = event.data;
    if (!data || typeof data.type !== 'string' || data.type.indexOf(TYPE_PREFIX) !== 0) {
      return;
    }
    if (!isTrustedOrigin(event.origin)) {
      return;
    }
    switch (data.type) {
      case 'kivro.tts.speak':
        handleSpeak(data);
        break;
      case 'kivro.tts.stop':
        if (nativeTtsAvailable) {
          invoke('tts_stop', {});
        }
        break;
      case 'kivro.tts.ping':
        handlePing(event);
        break;
      default:
        break;
    }
  });
})();
