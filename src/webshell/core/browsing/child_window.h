// How big a window a page opened (window.open, a link with a target) is: the
// size its page asked for, else one of our own.
#pragma once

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

// `asked` is what the page's window features named (zero where it named
// nothing); a size the page did not name in full is ours.
Extent child_window_size(Extent asked);

}  // namespace webshell
