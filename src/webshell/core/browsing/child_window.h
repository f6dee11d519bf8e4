// How big a window a page opened (window.open, a link with a target) is: the
// size its page asked for, else one of our own.
#pragma once

#include <string>

#include "webshell/core/native_window.h"

namespace webshell {

// A child's size when its page asks for none, in logical units. It is kept
// over the window whose page opened it (NativeWindow::keep_over) and titled
// by its page.
inline constexpr Extent kChildWindowSize{960, 720};

// Every document of a child is set apart from its opener's documents: the
// engine refuses script access between them as between two sites
// (postMessage stays), so a child's script cannot reach the opener's page,
// nor call through the opener's shell API, where the engine could not tell
// whose script called. The backend's engine must hold to it for every
// window a page opens.
inline constexpr bool kChildApartFromOpener = true;

// What a child window takes from the window whose page opened it, decided
// here for every backend. It takes the opener's engine session and web
// process (so that window.opener works; kChildApartFromOpener still keeps
// their documents apart) and the same engine settings: the application's
// engine features (AppContext::engine) and the opener's choice about the
// developer tools, so a page behaves there as in its opener. It does not take
// the opener's zoom (a child starts at 1, and its level is not remembered),
// the application's initialization scripts, the opener's size limits or menu
// bar, nor its rule for media with sound, which is the engine policy's for
// children.
struct ChildWindowPlan {
    std::string label;  // its own, which no grant names
    bool developer_tools = false;
    bool autoplay_with_sound = false;
};
// A child's zoom as it is made (the core sets it, NativeWindow::set_zoom).
inline constexpr double kChildZoom = 1.0;

// The plan of a child labelled `label` whose opener has the developer tools
// on or off.
ChildWindowPlan child_window_plan(std::string label, bool opener_developer_tools);

// `asked` is what the page's window features named (zero where it named
// nothing); a size the page did not name in full is ours.
Extent child_window_size(Extent asked);

}  // namespace webshell
