// How big a window a page opened (window.open, a link with a target) is: the
// size its page asked for, else one of our own.
#pragma once

#include "webshell/core/native_window.h"

namespace webshell {

// A child's size when its page asks for none, in logical units.
inline constexpr Extent kChildWindowSize{960, 720};

// `asked` is what the page's window features named (zero where it named
// nothing); a size the page did not name in full is ours.
Extent child_window_size(Extent asked);

}  // namespace webshell
