// Built-in window queries and toggle_maximize, answered from the GTK widgets.
// Sizes and positions are physical pixels. Nothing here moves, resizes,
// closes or retitles a window.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "webshell/core/command_router.h"
#include "webshell/gtk/web_window.h"

namespace webshell::gtk {

// The application's windows, by label.
struct WindowDirectory {
    std::function<WebWindow*(const std::string& label)> find;
    std::function<std::vector<std::string>()> labels;
};

void register_window_builtins(CommandRouter& router, WindowDirectory windows);

// The window a command is about: the "label" argument when given, else the
// caller's own window. On failure the call has been answered and this is null.
WebWindow* target_window(Invoke& call, const WindowDirectory& windows);

std::string position_json(int x, int y);
std::string size_json(int width, int height);
std::string labels_json(const std::vector<std::string>& labels);

}  // namespace webshell::gtk
