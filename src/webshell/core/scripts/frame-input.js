// The user's act in a frame below the top document. The backend evaluates
// this in the shell's own script world of every document and calls the
// function it yields with report(); the backend adds the frame's true origin
// and the core decides what the act allows that frame. An act is a trusted
// pointerdown, keydown or touchstart (a page's own synthetic events have
// isTrusted false), heard on the window in the capture phase by a listener
// added before any page script, so before the frame's own handlers.
(function (report) {
  if (window === window.top) return;
  ['pointerdown', 'keydown', 'touchstart'].forEach(function (type) {
    addEventListener(type, function (event) { if (event.isTrusted) report(); }, true);
  });
})
