// The demo panel: what the maker's panel does with the desktop shell, in a
// page small enough to read.
(function () {
  'use strict';
  var shell = window.__WEBSHELL__;
  var $ = function (id) { return document.getElementById(id); };

  $('shell-state').textContent = window.__KIVRO_DESKTOP__
    ? 'Running inside the Kivro desktop shell.'
    : 'Not inside the desktop shell: speech and update are not available.';

  function show(list, name, value) {
    var dt = document.createElement('dt'); dt.textContent = name;
    var dd = document.createElement('dd'); dd.textContent = value;
    list.append(dt, dd);
  }

  if (shell) {
    var identity = $('identity');
    identity.textContent = '';
    Promise.all(['name', 'version', 'identifier'].map(function (q) {
      return shell.core.invoke('app.' + q).catch(function (e) { return 'error: ' + e; });
    })).then(function (values) {
      show(identity, 'name', values[0]);
      show(identity, 'version', values[1]);
      show(identity, 'identifier', values[2]);
    });
  }

  // Speech goes through the panel's own message protocol, as in a browser:
  // a pong to the ping means the host speaks. Without a speech client the
  // ping gets no pong; the shell's tts_available says so in so many words.
  window.addEventListener('message', function (e) {
    if (e.data && e.data.type === 'kivro.tts.pong') $('speech-state').textContent = 'native speech: available';
  });
  window.parent.postMessage({ type: 'kivro.tts.ping' }, '*');
  if (shell) {
    shell.core.invoke('tts_available').then(function (available) {
      if (!available) $('speech-state').textContent = 'native speech: not available';
    }, function (e) { $('speech-state').textContent = 'native speech: ' + e; });
  }
  $('speak').addEventListener('click', function () {
    window.parent.postMessage({ type: 'kivro.tts.speak', text: $('speech-text').value,
      lang: $('speech-lang').value, rate: Number($('speech-rate').value) }, '*');
  });
  $('stop').addEventListener('click', function () {
    window.parent.postMessage({ type: 'kivro.tts.stop' }, '*');
  });

  // The update: begin, base64 chunks in file order, then install.
  var log = function (text) { $('update-log').textContent += text + '\n'; };
  if (shell) {
    shell.event.listen('kivro://update-progress', function (e) {
      $('progress').value = Math.max(0, e.payload.percent);
    });
  }
  function base64(bytes) {
    var binary = '';
    for (var i = 0; i < bytes.length; i += 0x8000) binary += String.fromCharCode.apply(null, bytes.subarray(i, i + 0x8000));
    return btoa(binary);
  }
  $('send').addEventListener('click', function () {
    var file = $('installer').files[0];
    if (!shell || !file) return log('choose an installer first');
    var invoke = shell.core.invoke;
    var chunk = 1 << 20;
    file.arrayBuffer().then(function (buffer) {
      var bytes = new Uint8Array(buffer);
      return invoke('kivro_update_begin', { filename: file.name, total: bytes.length }).then(function (path) {
        log('writing ' + path);
        var next = function (offset) {
          if (offset >= bytes.length) return invoke('kivro_update_install', {});
          return invoke('kivro_update_chunk', { data: base64(bytes.subarray(offset, offset + chunk)) })
            .then(function () { return next(offset + chunk); });
        };
        return next(0);
      });
    }).then(function (path) { log('started ' + path + '; the shell exits now'); },
            function (error) { log('error: ' + error); });
  });
})();
