// The web context every window of the app shares, with its website data
// (storage, caches and cookies) kept in the application's own folders.
#pragma once

#include <webkit2/webkit2.h>

#include <span>
#include <string_view>

#include "handles/glib_handles.h"
#include "webshell/core/storage/app_folders.h"

namespace webshell::gtk {

// Cookies go to an SQLite file in the data folder and last across runs;
// the memory limits and third-party cookies follow the core's EnginePolicy. With no folders (empty: they could not be made)
// the context keeps everything in memory for this run only.
GObjectPtr<WebKitWebContext> create_web_context(const AppFolders& folders);

// From then on, text fields are spell-checked in `languages`, where their
// dictionaries are installed (the core decides which, and when).
void start_spell_checking(WebKitWebContext* context, std::span<const std::string_view> languages);

// The cookie file's name inside the data folder.
inline constexpr const char* kCookieFileName = "cookies.sqlite";

}  // namespace webshell::gtk
