#include "webshell/gtk/transport/large_buffers.h"

#include <malloc.h>

namespace webshell::gtk {

void return_large_buffers_to_the_system() {
    // 256 KiB: well above the small, frequent blocks of the loop and the
    // engine's messages, well below the call texts that matter.
    (void)mallopt(M_MMAP_THRESHOLD, 256 * 1024);
}

}  // namespace webshell::gtk
