/*
 * Folds bursts of menu changes into single draws, spaced by how long the last one took.
 */
#include "webshell/core/menu/paced_redraw.h"

#include <algorithm>

namespace webshell {

void PacedRedraw::changed() {
    if (timer_.pending()) return;  // drawn with the one already waiting
    const auto wait = std::max(Clock::duration::zero(), next_ - now_());
    timer_.start(std::chrono::ceil<std::chrono::milliseconds>(wait), [this] {
        const auto start = now_();
        draw_();
        const auto end = now_();
        // A 4 ms draw ending at 100 ms gives 136 ms.
        next_ = end + 9 * (end - start);
    });
}

}  // namespace webshell
