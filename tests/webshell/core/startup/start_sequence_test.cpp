// The start's order through the fake backend: which steps a first start
// takes and in what order, what a later start leaves untouched, and how a
// failed step or an ending signal ends it.
#include <gtest/gtest.h>

#include <array>
#include <string>
#include <vector>

#include "../fake_platform.h"
#include "webshell/core/shell.h"
#include "webshell/core/startup/start_sequence.h"

namespace webshell {
namespace {

using Steps = std::vector<std::string>;

// Records each step; the loop runs its first-ready work, then ends as a
// signal would when `signal_number` is set.
struct RecordingSteps final : StartSteps {
    void prepare_environment() override { taken.push_back("environment"); }
    void leave_session_bus() override { taken.push_back("no session bus"); }
    Result<void> start_toolkit() override {
        taken.push_back("toolkit");
        if (!display) return error("cannot open a display");
        return {};
    }
    void return_large_buffers() override { taken.push_back("buffers"); }
    Result<void> start_engine(const AppFolders& folders) override {
        taken.push_back("engine " + folders.data);
        if (!extension) return error("the web extension is missing: /lib/web-extensions/webshell-extension.so");
        return {};
    }
    void start_services() override { taken.push_back("services"); }
    void set_default_icon(const WindowIcon& icon) override { taken.push_back("icon " + std::to_string(icon.width)); }
    void end_loop_on_signals(std::span<const EndingSignal> signals, std::function<void(int)> ended) override {
        taken.push_back("signals");
        subscribed.assign(signals.begin(), signals.end());
        on_signal = std::move(ended);
    }
    void run_loop(std::function<void()> first_ready) override {
        taken.push_back("loop");
        first_ready();
        if (signal_number != 0) on_signal(signal_number);
    }

    bool display = true;
    bool extension = true;
    int signal_number = 0;
    std::vector<EndingSignal> subscribed;
    std::function<void(int)> on_signal;
    Steps taken;
};

class StartSequenceTest : public ::testing::Test {
  protected:
    StartSequenceTest() {
        platform.directories = [](BaseDirectory which) -> std::optional<std::string> {
            if (which == BaseDirectory::data) return "/home/user/.local/share";
            if (which == BaseDirectory::cache) return "/home/user/.cache";
            return std::nullopt;
        };
    }
    AppContext context() {
        AppContext c;
        c.identity = {"Kivro", "1.1.0", "io.kivro.desktop.videoedit"};
        c.default_icon = WindowIcon{icon_pixels, 1, 1};
        return c;
    }
    AppParts parts() {
        AppParts p;
        p.setup = [this](App& app) -> Result<void> {
            steps.taken.push_back("setup");
            // The state is there by the time the setup step runs.
            remembered_at_setup = app.state().get<RememberedState>() != nullptr;
            return {};
        };
        return p;
    }

    const std::array<std::uint8_t, 4> icon_pixels{1, 2, 3, 4};
    bool remembered_at_setup = false;
    testing::FakePlatform platform;
    RecordingSteps steps;
    Shell shell{context(), parts(), platform};
    StartSequence start{shell, platform, steps};
};

TEST_F(StartSequenceTest, AFirstStartTakesEveryStepInOrderAndEndsWithTheLoop) {
    platform.storage.add("/home/user/.local/share/kivro_videoedit/cookies.sqlite");

    ASSERT_TRUE(start.prepare());
    EXPECT_EQ(platform.instance_bus.claimed.size(), 1u);
    EXPECT_EQ(steps.taken, (Steps{"environment", "toolkit", "buffers",
                                  "engine /home/user/.local/share/io.kivro.desktop.videoedit", "services", "icon 1"}));
    // The folders were made and the earlier data moved before the engine started.
    EXPECT_EQ(platform.storage.private_folders.size(), 2u);
    EXPECT_NE(platform.storage.find("/home/user/.local/share/io.kivro.desktop.videoedit/cookies.sqlite"), nullptr);

    EXPECT_EQ(start.run(), 0);
    EXPECT_EQ(steps.taken.back(), "setup");
    EXPECT_EQ(steps.taken[steps.taken.size() - 3], "signals");
    EXPECT_TRUE(remembered_at_setup);
}

TEST_F(StartSequenceTest, ALaterStartRaisesTheRunningOneAndTouchesNothing) {
    platform.instance_bus.answer = ClaimOutcome::taken;
    platform.storage.add("/home/user/.local/share/kivro_videoedit/cookies.sqlite");

    ASSERT_TRUE(start.prepare());
    EXPECT_EQ(start.run(), 0);

    EXPECT_EQ(platform.instance_bus.raises_asked, 1);
    EXPECT_EQ(steps.taken, (Steps{"environment", "toolkit"}));
    EXPECT_TRUE(platform.storage.private_folders.empty());
    EXPECT_EQ(platform.storage.moves, 0);
    EXPECT_EQ(shell.state().get<RememberedState>(), nullptr);
    EXPECT_TRUE(platform.opened.empty());
    // Its own object was withdrawn by the backend; what it served raises
    // this shell's own windows, of which it has none.
    platform.instance_bus.serve_raise();
    EXPECT_TRUE(platform.opened.empty());
}

// A bus that takes the connection and says nothing is left before the
// toolkit starts (which would wait for it), and the start runs alone.
TEST_F(StartSequenceTest, OnASilentSessionBusTheStartLeavesItAndRunsAlone) {
    platform.instance_bus.silent = true;
    platform.instance_bus.answer = ClaimOutcome::taken;  // never heard
    ASSERT_TRUE(start.prepare());
    EXPECT_EQ(steps.taken, (Steps{"environment", "no session bus", "toolkit", "buffers",
                                  "engine /home/user/.local/share/io.kivro.desktop.videoedit", "services", "icon 1"}));
    EXPECT_EQ(start.run(), 0);
    EXPECT_EQ(platform.instance_bus.raises_asked, 0);
    EXPECT_TRUE(remembered_at_setup);
}

TEST_F(StartSequenceTest, AFailedStepEndsTheStartThere) {
    steps.display = false;
    auto no_display = start.prepare();
    ASSERT_FALSE(no_display);
    EXPECT_EQ(no_display.error(), "cannot open a display");
    EXPECT_EQ(steps.taken, (Steps{"environment", "toolkit"}));
    EXPECT_TRUE(platform.storage.private_folders.empty());

    RecordingSteps without_extension;
    without_extension.extension = false;
    StartSequence second{shell, platform, without_extension};
    auto missing = second.prepare();
    ASSERT_FALSE(missing);
    EXPECT_EQ(missing.error(), "the web extension is missing: /lib/web-extensions/webshell-extension.so");
    EXPECT_EQ(without_extension.taken.back().rfind("engine", 0), 0u);
}

TEST_F(StartSequenceTest, AnEndingSignalEndsTheLoopWithItsStatus) {
    steps.signal_number = 15;
    ASSERT_TRUE(start.prepare());
    EXPECT_EQ(start.run(), 128 + 15);
    // Asked to end, interrupted, or its terminal gone: each ends in order.
    EXPECT_EQ(steps.subscribed, (std::vector<EndingSignal>{EndingSignal::terminate, EndingSignal::interrupt,
                                                           EndingSignal::hang_up}));
}

}  // namespace
}  // namespace webshell
