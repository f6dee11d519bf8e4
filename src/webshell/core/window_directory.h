// The application's windows, by label, as the window and web view built-ins
// look them up.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "webshell/core/native_window.h"

namespace webshell {

struct WindowDirectory {
    std::function<NativeWindow*(const std::string& label)> find;  // null when there is none
    std::function<std::vector<std::string>()> labels;             // in label order
    // Whether the window's developer tools are on (its inspector may open).
    std::function<bool(const std::string& label)> developer_tools;
};

}  // namespace webshell
