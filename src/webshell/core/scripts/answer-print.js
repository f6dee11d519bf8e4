// The top document's window.print() goes to the shell at once; the core
// decides whether the print dialog opens. The engine's own window.print()
// waits while anything of the document is still loading and shows the
// dialog when the loading ends; once a navigation of the top frame ended
// without a new document (a download, a refused address) while something
// loaded, that end was never seen and every later window.print() made while
// a request ran was lost without a word. A frame below the top document
// keeps the engine's own, which the backend reports as well once the engine
// brings it. The backend evaluates this in the page's world of every
// document, before any page script, and calls the function it yields with
// ask(). The property keeps the engine's attributes.
(function (ask) {
  if (window !== window.top) return;
  Object.defineProperty(window, 'print', {
    value: function print() { ask(); }, writable: true, enumerable: true, configurable: true});
})
