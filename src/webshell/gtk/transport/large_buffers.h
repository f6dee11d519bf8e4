// Call texts and update chunks are megabytes each and live for one call.
#pragma once

namespace webshell::gtk {

// Makes every large allocation a mapping of its own that goes back to the
// system when freed. Left to itself, the allocator raises that threshold to
// the largest block freed so far, and from then on serves chunk-sized blocks
// from its heap, which keeps their pages after the call.
void return_large_buffers_to_the_system();

}  // namespace webshell::gtk
