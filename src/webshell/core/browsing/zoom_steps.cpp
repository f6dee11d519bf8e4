/*
 * Steps through a fixed table of levels, upward for zoom_in and backward for zoom_out. A level
 * between steps, such as 0.95, goes to its neighbour: 1.0 or 0.9.
 */
#include "webshell/core/browsing/zoom_steps.h"

#include <array>
#include <cmath>
#include <cstdio>

namespace webshell {
namespace {

// Must stay in ascending order, since both searches return the first step that fits.
constexpr std::array kSteps{0.3, 0.5, 0.67, 0.8, 0.9, 1.0, 1.1, 1.25, 1.5, 1.75, 2.0, 2.5, 3.0};

bool same(double a, double b) { return std::fabs(a - b) < 0.001; }

}  // namespace

double zoom_in(double level) {
    for (double step : kSteps) {
        if (step > level && !same(step, level)) return step;
    }
    // At or past the last step the level becomes 3.0.
    return kSteps.back();
}

double zoom_out(double level) {
    for (auto it = kSteps.rbegin(); it != kSteps.rend(); ++it) {
        if (*it < level && !same(*it, level)) return *it;
    }
    return kSteps.front();
}

std::string zoom_text(double level) {
    char text[16];
    std::snprintf(text, sizeof text, "%.2f", level);
    return text;
}

std::optional<double> parse_zoom(std::string_view text) {
    for (double step : kSteps) {
        // Only the exact written form matches: "1.50" is read, "1.5" is not.
        if (text == zoom_text(step)) return step;
    }
    return std::nullopt;
}

}  // namespace webshell
