// What a backend reports about a window's top document and its page's
// process, in plain values.
#pragma once

#include <cstdint>

namespace webshell {

// Why the engine gave up a load of the top document, as a backend reads its
// error: `interrupted` is a load that ended without a document on purpose (a
// newer navigation took over, the answer became a download, media took the
// load over).
enum class LoadError : std::uint8_t { interrupted, unreachable, host_not_found, refused, timed_out, tls, other };

// Why a page's web process went away: it crashed (or was killed), it went
// past the engine's memory limit, or the application ended it.
enum class PageEnd : std::uint8_t { crashed, out_of_memory, ended };

}  // namespace webshell
