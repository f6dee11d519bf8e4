// The arrow keys the page left alone. The engine's own scrolling takes them
// without handing them back to the window, so the document says what became
// of them. The backend evaluates this in the shell's own script world of
// every document and calls the function it yields with report(modifiers,
// key): a trusted arrow key that no listener prevented, looked at once every
// listener has had it, in the core's names (the modifier bits Ctrl 1,
// Shift 2, Alt 4, Super 8; "Left", "Right", "Up", "Down").
(function (report) {
  var names = {ArrowLeft: 'Left', ArrowRight: 'Right', ArrowUp: 'Up', ArrowDown: 'Down'};
  addEventListener('keydown', function (e) {
    var name = names[e.key];
    if (!name || !e.isTrusted) return;
    setTimeout(function () {
      if (e.defaultPrevented) return;
      report((e.ctrlKey ? 1 : 0) | (e.shiftKey ? 2 : 0) | (e.altKey ? 4 : 0) | (e.metaKey ? 8 : 0), name);
    }, 0);
  }, true);
})
