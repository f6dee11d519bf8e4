// Files from other programs, the page side (the core's
// page_files/file_handover.h decides who gets what). The backend evaluates
// this in the shell's own script world of every document and calls the
// function it yields with report(kind) and state(). In documents of the
// top document's origin, while state() says the top document takes files
// (bit 1; bit 2: the clipboard holds an image), a trusted drop or paste
// the engine gave no files is held back from the page's listeners and
// reported: report('drop') or report('paste') answers the number the event
// waits under (numbers are the process's, so they name one frame's event
// among all frames). The core answers through the top document's
// webshellHandOver(number, type, several) (hand_over_script in
// page_files/file_handover.h), which looks for the waiting event in its
// own document and in the frames of its origin below it, opens one file
// chooser of its own that accepts `type` (the backend answers it with the
// files, which the engine backs by the files on disk) and sends the event
// on to where it was going, with the files; with a null type, without.
(function (report, state) {
  var takesFiles = 1, clipboardImage = 2;  // the bits of state()
  var waiting = {};
  function ofTheTopOrigin() {
    try { return window.top === window || window.top.origin === self.origin; } catch (e) { return false; }
  }
  function stringsOf(data) {
    var strings = [];
    for (var i = 0; i < data.types.length; ++i) {
      var type = data.types[i];
      if (type === 'Files') continue;
      try { strings.push([type, data.getData(type)]); } catch (e) {}
    }
    return strings;
  }
  function holdBack(kind, event, data) {
    event.stopImmediatePropagation();
    event.preventDefault();
    var init = {bubbles: event.bubbles, cancelable: event.cancelable, composed: event.composed};
    if (kind === 'drop') {
      ['screenX', 'screenY', 'clientX', 'clientY', 'ctrlKey', 'shiftKey', 'altKey', 'metaKey', 'button',
       'buttons'].forEach(function (key) { init[key] = event[key]; });
    }
    var number = report(kind);
    waiting[number] = {kind: kind, target: event.target, init: init, strings: stringsOf(data),
                       dropEffect: data.dropEffect, effectAllowed: data.effectAllowed};
  }
  // The engine shows a drop of files as addresses it will not read out, and
  // (2.50) a paste of an image alone as one of no type at all (an image with
  // text beside it shows as the text, and the view says what the clipboard
  // holds). An event the engine gave files (2.54 gives a pasted image as
  // one) goes on untouched.
  addEventListener('drop', function (event) {
    var data = event.dataTransfer;
    if (!event.isTrusted || !data || data.files.length || !(state() & takesFiles) || !ofTheTopOrigin()) return;
    if (Array.prototype.indexOf.call(data.types, 'text/uri-list') < 0 || data.getData('text/uri-list') !== '') return;
    holdBack('drop', event, data);
  }, true);
  addEventListener('paste', function (event) {
    var data = event.clipboardData;
    var now = state();
    if (!event.isTrusted || !data || data.files.length || !(now & takesFiles) || !ofTheTopOrigin()) return;
    if (data.types.length && !(now & clipboardImage)) return;
    holdBack('paste', event, data);
  }, true);
  self.webshellWaits = function (number) { return Object.prototype.hasOwnProperty.call(waiting, number); };
  // The event goes on to the page, now with `files`.
  self.webshellSendOn = function (number, files) {
    var held = waiting[number];
    if (!held) return;
    delete waiting[number];
    var data = new DataTransfer();
    held.strings.forEach(function (entry) { try { data.setData(entry[0], entry[1]); } catch (e) {} });
    files.forEach(function (file) { data.items.add(file); });
    var target = held.target && held.target.isConnected ? held.target : (document.body || document.documentElement);
    var event;
    if (held.kind === 'drop') {
      try { data.effectAllowed = held.effectAllowed; data.dropEffect = held.dropEffect; } catch (e) {}
      held.init.dataTransfer = data;
      event = new DragEvent('drop', held.init);
    } else {
      held.init.clipboardData = data;
      event = new ClipboardEvent('paste', held.init);
    }
    // A drop of files on a file input that nobody prevented fills it, as
    // the engine would with a drop it gave files to.
    if (target.dispatchEvent(event) && held.kind === 'drop' && files.length && target.localName === 'input' &&
        target.type === 'file' && !target.disabled) {
      var taken = new DataTransfer();
      (target.multiple ? files : files.slice(0, 1)).forEach(function (file) { taken.items.add(file); });
      target.files = taken.files;
      target.dispatchEvent(new Event('input', {bubbles: true, composed: true}));
      target.dispatchEvent(new Event('change', {bubbles: true}));
    }
  };
  if (window.top !== window) return;
  // The hand-over's inputs until their choosers are answered: an input that
  // nothing holds may be collected before that, and its answer with it.
  var choosing = {};
  self.webshellHandOver = function (number, type, several) {
    function holder(frame) {
      try { if (frame.webshellWaits && frame.webshellWaits(number)) return frame; } catch (e) {}
      for (var i = 0; i < frame.frames.length; ++i) {
        var found = holder(frame.frames[i]);
        if (found) return found;
      }
      return null;
    }
    var frame = holder(window);
    if (!frame) return;
    if (type === null) { frame.webshellSendOn(number, []); return; }
    var input = document.createElement('input');
    input.type = 'file';
    input.multiple = several;
    input.accept = type;
    var done = false;
    function finish(files) {
      if (done) return;
      done = true;
      delete choosing[number];
      frame.webshellSendOn(number, files);
    }
    input.addEventListener('change', function () { finish(Array.prototype.slice.call(input.files)); });
    input.addEventListener('cancel', function () { finish([]); });
    choosing[number] = input;
    input.click();
  };
})
