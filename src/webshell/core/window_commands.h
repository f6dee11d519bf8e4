// Built-in window queries and toggle_maximize. A command is about the window
// its "label" argument names, else the caller's own. Sizes and positions are
// physical pixels: the window's logical values times its scale. Nothing here
// moves, resizes, closes or retitles a window.
#pragma once

#include <string>
#include <vector>

#include "webshell/core/command_router.h"
#include "webshell/core/window_directory.h"

namespace webshell {

void register_window_builtins(CommandRouter& router, WindowDirectory windows);

// The JSON shapes the window and web view built-ins answer with.
namespace window_json {
std::string position(Point physical);
std::string size(Extent physical);
std::string labels(const std::vector<std::string>& labels);
std::string monitor(const std::optional<MonitorInfo>& monitor);
}  // namespace window_json

// Logical units to physical pixels.
inline Point to_physical(Point p, int scale) { return {p.x * scale, p.y * scale}; }
inline Extent to_physical(Extent e, int scale) { return {e.width * scale, e.height * scale}; }

}  // namespace webshell
