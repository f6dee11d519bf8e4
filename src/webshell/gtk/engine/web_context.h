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

// From then on, text fields are spell-checked in English and Persian, where
// those dictionaries are installed. Called when the user first enters a
// text field: loading the dictionaries takes tens of MB and a noticeable
// moment, which no start should pay for.
void start_spell_checking(WebKitWebContext* context);

// The cookie file's name inside the data folder.
inline constexpr const char* kCookieFileName = "cookies.sqlite";

}  // namespace webshell::gtk
