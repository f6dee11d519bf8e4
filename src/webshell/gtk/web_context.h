// The web context every window of the app shares, with its website data
// (storage, caches and cookies) kept in the application's own folders.
#pragma once

#include <webkit2/webkit2.h>

#include "handles/glib_handles.h"
#include "webshell/core/storage/app_folders.h"

namespace webshell::gtk {

// Cookies go to an SQLite file in the data folder and last across runs;
// third-party cookies are refused. With no folders (empty: they could not be made)
// the context keeps everything in memory for this run only.
GObjectPtr<WebKitWebContext> create_web_context(const AppFolders& folders);

// The cookie file's name inside the data folder.
inline constexpr const char* kCookieFileName = "cookies.sqlite";

}  // namespace webshell::gtk
