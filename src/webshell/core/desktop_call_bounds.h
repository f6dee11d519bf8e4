// How long the shell waits for the desktop's services to answer one call,
// chosen here for every backend, which is handed them with each use: long
// enough for a service that is started on demand, short enough that a hung
// one does not hold a page's request open (a bus's own default is 25 s).
// No wait blocks the loop; a call past its bound fails as unanswered. The
// single instance's bounds are the start's (startup/single_instance.h).
#pragma once

#include <chrono>

namespace webshell {

// Each step of putting a tray icon on the desktop (the host question, the
// name, each registration); tray.create answers within a few of them.
inline constexpr std::chrono::milliseconds kTrayCallBound{5000};
// Each call to the desktop's notification service.
inline constexpr std::chrono::milliseconds kNotificationCallBound{10000};
// The desktop's own opener of addresses, before the shell falls back on
// another way.
inline constexpr std::chrono::milliseconds kOutsideOpenBound{10000};

}  // namespace webshell
