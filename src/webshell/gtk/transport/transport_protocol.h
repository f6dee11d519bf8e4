// The messages between the shell's web-process extension and the UI
// process. Texts travel as byte strings ("ay"): the call text is handed to
// the router as it arrived, with no copy and no check of its encoding.
#pragma once

namespace webshell::gtk::transport {

// Web process → view, one per page call: (origin, call text) as "(say)". The
// origin is the calling frame's, read by the extension in the web process.
// The view answers with a reply named kResolved or kRejected whose
// parameters are the JSON value as "ay".
inline constexpr const char* kCall = "call";
inline constexpr const char* kCallType = "(say)";
// A call text of kSharedTextFrom bytes or more travels instead in a sealed
// memory file, "(sh)" with the file in the message's fd list: written once in
// the web process and mapped, not copied, in the UI process.
inline constexpr const char* kSharedCallType = "(sh)";
inline constexpr unsigned long kSharedTextFrom = 256ul * 1024;
inline constexpr const char* kResolved = "1";
inline constexpr const char* kRejected = "0";

// Web process → view, once per page as it is created: the extension is in
// place in the process that shows it.
inline constexpr const char* kReady = "ready";

// Web process → view: an arrow key the page did not prevent, as
// (modifiers, key) "(us)" in the core's names (Ctrl 1, Shift 2, Alt 4, Super
// 8; "Left", "Right", "Up", "Down"). The engine's own scrolling takes arrow
// keys without sending them back to the window, so the page's document says
// what became of them.
inline constexpr const char* kArrowKey = "arrow-key";
inline constexpr const char* kArrowKeyType = "(us)";

// Web process → view: the user pressed a key or a button in a frame that is
// not the top one, with the frame's origin as "(s)"; no reply.
inline constexpr const char* kFrameInput = "frame-input";
inline constexpr const char* kFrameInputType = "(s)";

// Web process → view: the top document called window.print()
// (PageScript::answer_print); no parameters, no reply. The view reports it
// to the core, which decides whether the print dialog opens.
inline constexpr const char* kPrintAsked = "print-asked";

// Web process → view, once per process: the user entered a text field (the
// view reports it to the core, which starts spell checking); no parameters,
// no reply.
inline constexpr const char* kTextEntry = "text-entry";

// Web process → view: the page's drop of file addresses ("drop") or its
// paste while the clipboard holds an image ("paste") is held back for the
// files it should carry, as (kind, number, the frame's origin) "(sts)"; no
// reply. The view answers by running `webshellHandOver(number, the accepted
// type of the core's hand-over or null, several)` in kOurWorld of the top frame (gtk/page/file_handover).
inline constexpr const char* kHeldBack = "held-back";
inline constexpr const char* kHeldBackType = "(sts)";

// View → web process: whether the page's top document may be handed files
// (else the page side holds nothing back) and whether the clipboard holds an
// image, "(bb)", with each new document and each change of the clipboard; no
// reply. The engine shows a paste of an image with text beside it as the
// text alone.
inline constexpr const char* kHandoverState = "handover-state";
inline constexpr const char* kHandoverStateType = "(bb)";

// The script world of the shell's own, which page scripts cannot reach.
inline constexpr const char* kOurWorld = "webshell-origin";

// View → web process: an event for the page's top frame, (name, payload
// JSON) as "(ayay)".
inline constexpr const char* kEvent = "event";
inline constexpr const char* kEventType = "(ayay)";

// The extension's initialization data: whether pages get the shell API, the
// shell API script, the largest call text in bytes, whether the documents of
// a window a page opened are set apart from its opener's, and the core's
// page scripts in PageScript order (webshell/core/page_scripts.h), as
// "(baytbaay)"; each script a nul-terminated byte string.
inline constexpr const char* kInitType = "(baytbaay)";

}  // namespace webshell::gtk::transport
