// What a window is created with. The backend turns this into a native window
// with an embedded web view that carries the same label.
#pragma once

#include <optional>
#include <string>
#include <variant>
#include <vector>

namespace webshell {

struct RemoteUrl {
    std::string url;  // an absolute URL, already checked by the caller
};

struct PackagedPath {
    std::string path;  // a path of the packaged content, e.g. "index.html"
};

using WindowContent = std::variant<RemoteUrl, PackagedPath>;

struct LogicalSize {
    int width = 0;
    int height = 0;
};

struct WindowConfig {
    std::string label;
    WindowContent content;
    std::string title;
    LogicalSize inner_size{800, 600};
    std::optional<LogicalSize> min_inner_size;
    bool maximized = false;
    // Scripts run at the start of every document of the top frame, before the
    // document's own scripts, including after reloads and navigations.
    std::vector<std::string> main_frame_init_scripts;
    // A page of the packaged content ("failure.html") shown in place of a top
    // document that cannot be loaded; the window then retries by itself.
    // None: the engine's own error text.
    std::optional<std::string> failure_page;
    // The engine's inspector on ctrl+shift+I and F12: only for builds made
    // for panel developers, never for a shipped one.
    bool developer_tools = false;
};

}  // namespace webshell
