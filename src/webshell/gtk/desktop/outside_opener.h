// Hands an address to the user's own programs: a web page to the default
// browser, a folder to the file manager. Through the desktop portal where
// the session has one, else through xdg-open.
#pragma once

#include <chrono>
#include <string>

namespace webshell::gtk {

// Returns at once; the program starts in the background.
void open_outside(const std::string& uri, std::chrono::milliseconds call_bound);

}  // namespace webshell::gtk
