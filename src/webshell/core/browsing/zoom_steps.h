// The zoom levels a window steps through with the zoom keys, and the text a
// remembered level is kept as.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace webshell {

double zoom_in(double level);
double zoom_out(double level);

// "1.25"; read back only if it is a level of the steps.
std::string zoom_text(double level);
std::optional<double> parse_zoom(std::string_view text);

}  // namespace webshell
