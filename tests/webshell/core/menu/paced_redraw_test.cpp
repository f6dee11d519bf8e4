// How often a changed menu bar is drawn anew: changes made together are
// drawn once at the next turn, and drawing takes at most a tenth of the time.
#include <gtest/gtest.h>

#include "../fake_platform.h"
#include "webshell/core/menu/paced_redraw.h"

namespace webshell {
namespace {

using namespace std::chrono_literals;

TEST(PacedRedraw, ChangesAreDrawnTogetherAndANextDrawWaitsNineTimesTheLastOnesLength) {
    testing::ManualClock clock;
    std::chrono::milliseconds drawing{0};  // how long the next draw takes
    std::chrono::milliseconds spent{0};    // time that passed inside draws
    int draws = 0;
    PacedRedraw redraw(
        clock.starter(),
        [&] {
            ++draws;
            spent += drawing;
        },
        [&] { return PacedRedraw::Clock::time_point(clock.now() + spent); });

    // Three changes in one turn: one draw at the next.
    drawing = 10ms;
    for (int i = 0; i < 3; ++i) redraw.changed();
    EXPECT_EQ(draws, 0);
    clock.advance(0ms);
    EXPECT_EQ(draws, 1);

    // The draw took 10 ms: the next waits 90 ms from its end.
    drawing = 2ms;
    redraw.changed();
    redraw.changed();
    clock.advance(89ms);
    EXPECT_EQ(draws, 1);
    clock.advance(1ms);
    EXPECT_EQ(draws, 2);

    // Long after a short draw there is no wait.
    clock.advance(1s);
    redraw.changed();
    clock.advance(0ms);
    EXPECT_EQ(draws, 3);

    // A menu taken down draws nothing that waited.
    redraw.changed();
    redraw.cancel();
    clock.advance(1s);
    EXPECT_EQ(draws, 3);
}

}  // namespace
}  // namespace webshell
