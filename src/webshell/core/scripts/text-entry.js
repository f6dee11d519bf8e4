// The first text field the user enters in the document: spell checking,
// whose dictionaries hold tens of MB, starts then and never at start. The
// backend evaluates this in the shell's own script world of every document
// and calls the function it yields with report(). A text field is an
// element that is contentEditable, a textarea, or an input of type text or
// search. The watch ends at its first report.
(function (report) {
  addEventListener('focusin', function entered(event) {
    var target = event.target;
    if (!target || !(target.isContentEditable || target.localName === 'textarea' ||
                     (target.localName === 'input' && /^(text|search)$/.test(target.type)))) return;
    removeEventListener('focusin', entered, true);
    report();
  }, true);
})
