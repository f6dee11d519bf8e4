// Call texts that arrive as a sealed memory file from the web extension.
#pragma once

#include <cstddef>

#include "webshell/core/call_text.h"
#include "webshell/core/result.h"

namespace webshell::gtk {

// Maps the text of `fd` (not taken over) read-only, for as long as the
// CallText lives. The file must be sealed against writing, growing and
// shrinking, so its bytes cannot change under the reader. The errors are the
// page's answer: a text longer than `limit` is "command call too large" and
// is not mapped; anything else amiss is "malformed command call".
Result<CallText> map_shared_text(int fd, std::size_t limit);

}  // namespace webshell::gtk
