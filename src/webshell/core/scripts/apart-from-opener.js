// A document of a window that a page opened, with its opener still there, is
// set apart from the opener's documents: its own `document.domain` is set
// (to what it is), so the engine no longer counts the two as the same origin
// and refuses every script access between them; postMessage and the other
// cross-origin operations stay. A script's own call into the opener's shell
// API would otherwise reach the native entry of the opener's frame, which
// could not tell whose script called it. Where the engine refuses the setter
// the opener is let go of instead. A popup's first, blank document is left
// alone: it shares its opener's origin, so setting the domain there would
// set the opener's (and only the opener's scripts run there). The backend
// evaluates this in the shell's own script world of every document of a
// view where the core sets children apart (kChildApartFromOpener) and calls
// the function it yields with nothing: it reports nothing.
(function () {
  try {
    var top = window.top;
    if (top === null || top.opener === null || (window === top && location.protocol === 'about:')) return;
    try { document.domain = document.domain; } catch (e) { top.opener = null; }
  } catch (e) {}
})
