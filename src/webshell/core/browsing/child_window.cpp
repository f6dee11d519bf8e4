#include "webshell/core/browsing/child_window.h"

namespace webshell {

Extent child_window_size(Extent asked) {
    if (asked.width > 0 && asked.height > 0) return asked;
    return kChildWindowSize;
}

}  // namespace webshell
