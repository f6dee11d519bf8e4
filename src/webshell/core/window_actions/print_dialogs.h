// When a window's page is printed: the user's ctrl+P and the page's own
// window.print() alike open the system's print dialog for the page, one
// dialog over a window at a time; while it is up, asking again opens no
// second one (a page calling print() from a timer, say), and once it is
// answered or closed the next ask opens it anew.
#pragma once

#include <functional>
#include <map>
#include <memory>
#include <string>

#include "webshell/core/native_window.h"

namespace webshell {

class PrintDialogs {
  public:
    PrintDialogs() = default;
    PrintDialogs(const PrintDialogs&) = delete;
    PrintDialogs& operator=(const PrintDialogs&) = delete;

    // The user or the window's page asks to print the page.
    void ask(NativeWindow& window);
    // The window is going: its dialog goes with it.
    void window_gone(const std::string& label) { shown_.erase(label); }

  private:
    std::map<std::string, std::unique_ptr<ShownDialog>, std::less<>> shown_;  // by window label
};

}  // namespace webshell
