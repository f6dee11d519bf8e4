// The shell's page-side scripts besides the shell API (page_api.h). Each
// holds one rule of what a document watches or does, written once here for
// every backend; what comes of a report is the core's (the WindowEvents call
// named below). A backend evaluates every one of them in every document of
// every view, frames included, before the page's own scripts, in the world
// named, and calls the function the expression yields with a reporter of its
// own that carries the report to the core. A script looks itself at where it
// runs (the top document or a frame below it), so a backend puts each in
// every document alike.
#pragma once

#include <cstdint>
#include <span>

namespace webshell {

enum class PageScript : std::uint8_t {
    // In the shell's own script world, which page scripts cannot reach.
    // report(): the user acted in a frame below the top document (a trusted
    // pointerdown, keydown or touchstart, before the frame's own handlers)
    // → WindowEvents::on_frame_input with the frame's true origin.
    frame_input,
    // In the shell's own script world. report(modifiers, key): a trusted
    // arrow key that no listener of the document prevented, in the core's
    // names → WindowEvents::on_key_left_by_document. Needed where the
    // engine's scrolling takes arrow keys without handing them back.
    arrow_keys,
    // In the shell's own script world. report(): the user entered the
    // document's first text field (what counts as one is the script's)
    // → WindowEvents::on_text_field_entered. Reporting it again is
    // harmless.
    text_entry,
    // In the shell's own script world, where the core sets a child's
    // documents apart from its opener's (kChildApartFromOpener,
    // browsing/child_window.h); called with nothing, it reports nothing.
    apart_from_opener,
    // In the page's world, as it replaces the top document's window.print
    // before the page's scripts run. ask(): the page asked to print
    // → WindowEvents::on_print_asked.
    answer_print,
    // In the shell's own script world. report(kind): a drop or paste of
    // files the engine gave none, held back in a document of the top
    // document's origin ('drop' or 'paste'); answers the number it waits
    // under, which the backend carries with the frame's true origin to
    // WindowEvents::on_page_drop or on_page_paste, and the answer back as
    // hand_over_script (page_files/file_handover.h). state(): what the
    // backend last heard of the top document, bit 1 on_files_wanted, bit 2
    // the clipboard holds an image.
    file_handover,
};
inline constexpr int kPageScriptCount = static_cast<int>(PageScript::file_handover) + 1;

// The script's text: an expression that yields a function of its reporter.
std::span<const unsigned char> page_script(PageScript script);

}  // namespace webshell
