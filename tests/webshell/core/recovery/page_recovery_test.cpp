// The shell's recovery over the fake backend: what a failed load shows and
// when it is tried again, which answers are refused, the network coming
// back, reloads, and a page whose web process ended once and twice.
#include <gtest/gtest.h>

#include "../fake_platform.h"
#include "webshell/core/shell.h"

namespace webshell {
namespace {

using namespace std::chrono_literals;
using testing::FakePlatform;
using testing::FakeWindow;

// Drives a Shell through the fake platform's window events and a clock moved by hand, then checks
// what a window was asked to load, reload or say. A test reports an event, advances the clock so
// that due work runs, and reads the addresses with loads(), which also empties the list. No
// document arrives by itself: commit() plays the engine's part, and a real page arriving is what
// ends the retries. Failed loads lead to the failure page and timed retries, while an ended page
// is reloaded once and, if it ends again soon, gets the failure page without retries.
constexpr const char* kPanel = "https://panel.kivro.io/app";
constexpr const char* kFailurePage = "app://localhost/failure.html";

class RecoveryTest : public ::testing::Test {
  protected:
    // The order matters: the window is created by the setup function, so opened.at(0) has nothing
    // to return before run_setup. The address is then set by hand, so tests start with the panel's
    // page up.
    void SetUp() override {
        ::testing::internal::CaptureStderr();  // the shell says when a page ends
        shell = std::make_unique<Shell>(context(), parts(), platform);
        shell->run_setup();
        main = platform.opened.at(0);
        main->shown = kPanel;
    }
    // Ends the capture begun in SetUp. GoogleTest allows one stderr capture at a time and aborts
    // on a second, so the two calls must stay paired.
    void TearDown() override { ::testing::internal::GetCapturedStderr(); }

    static AppContext context() {
        AppContext c;
        c.identity = {"Kivro", "1.1.0", "io.kivro.test"};
        // Every command is permitted, so permissions play no part in these tests.
        c.permission = [](std::string_view, const Caller&) -> Result<void> { return {}; };
        // Compared as a bare origin, without the path that kPanel has.
        c.covered_origin = [](std::string_view origin) { return origin == "https://panel.kivro.io"; };
        return c;
    }
    static AppParts parts() {
        AppParts p;
        p.setup = [](App& app) -> Result<void> {
            WindowConfig config;
            config.label = "main";
            config.content = RemoteUrl{kPanel};
            config.failure_page = "failure.html";
            return app.create_window(config);
        };
        return p;
    }

    WindowEvents& events() { return *platform.events; }
    // What the view was asked to load since the last look.
    std::vector<std::string> loads(FakeWindow& window) { return std::exchange(window.loads, {}); }
    // The address is set before the event, so that the shell sees the new document's address when
    // it hears of it.
    void commit(FakeWindow& window, std::string address) {
        window.shown = std::move(address);
        events().on_new_document(window);
    }
    // The primary button goes down first, as when a page opens a window on a click. The cast holds
    // because the factory here makes a FakeWindow; the result can be null when no child was
    // opened, so callers check it.
    FakeWindow* open_child() {
        events().on_button_down(*main, MouseButton::primary);
        return static_cast<FakeWindow*>(shell->open_child(*main, [](const ChildWindowPlan& plan) {
            return Result<std::unique_ptr<NativeWindow>>(std::make_unique<FakeWindow>(plan.label));
        }));
    }

    // Declared before the shell, so it is destroyed after the shell that works on it.
    FakePlatform platform;
    std::unique_ptr<Shell> shell;
    FakeWindow* main = nullptr;
};

TEST_F(RecoveryTest, FailedLoadsShowTheFailurePageWithTheirReason) {
    struct Case {
        LoadError error;
        bool network;
        const char* reason;
    };
    // "offline" has two sources: an unreachable address while the network is up, and any other
    // error while it is down, as the last row shows with refused.
    const Case cases[] = {
        {LoadError::refused, true, "refused"},
        {LoadError::host_not_found, true, "host-not-found"},
        {LoadError::timed_out, true, "timed-out"},
        {LoadError::unreachable, true, "offline"},
        {LoadError::tls, true, "tls"},
        {LoadError::other, true, "other"},
        {LoadError::refused, false, "offline"},  // no network says more than the error
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.reason);
        shell->network_changed(c.network);
        EXPECT_TRUE(events().on_load_failed(*main, kPanel, c.error));
        EXPECT_EQ(loads(*main), std::vector<std::string>{}) << "shown only after the report";
        // Advancing by nothing runs what is already due. The failure page is queued with no delay,
        // so it appears here and not during the event itself.
        platform.clock.advance(0ms);
        EXPECT_EQ(loads(*main), std::vector<std::string>{std::string(kFailurePage) + "?reason=" + c.reason +
                                                         "&address=https%3A%2F%2Fpanel.kivro.io%2Fapp"});
        commit(*main, kPanel);  // the panel came back: the next case starts afresh
    }
}

TEST_F(RecoveryTest, LoadsThatCannotComeBackAreNotTriedAgain) {
    // Interrupted loads are the engine's; another program's scheme, a file
    // or the failure page itself keep what the window shows.
    EXPECT_FALSE(events().on_load_failed(*main, kPanel, LoadError::interrupted));
    for (const char* address : {"ssh://evil/x", "file:///etc/passwd", "apt:firefox", "mailto:a@b.c",
                                "app://localhost/failure.html?reason=refused&address=x"}) {
        SCOPED_TRACE(address);
        // The expected value is worked out from the address: true for the four foreign ones, false
        // for the failure page's own address.
        EXPECT_EQ(events().on_load_failed(*main, address, LoadError::other),
                  !std::string_view(address).starts_with("app:"));
    }
    // Three things that would start a retry if one were waiting: the network returning, F5 and ten
    // minutes passing. None may produce a load.
    shell->network_changed(false);
    shell->network_changed(true);
    events().on_key_left_by_page(*main, Accelerator{0, "F5"});
    platform.clock.advance(10min);
    EXPECT_EQ(loads(*main), std::vector<std::string>{});
    EXPECT_EQ(main->reloads, 1);  // F5 reloads the page the window kept
}

TEST_F(RecoveryTest, RetriesBackOffToAMinuteAndStopWhenAPageCommits) {
    // The wait doubles from 1 to 32 seconds and then stays at 60, where doubling would give 64.
    const long expected[] = {1, 2, 4, 8, 16, 32, 60, 60};
    for (long seconds : expected) {
        SCOPED_TRACE(seconds);
        events().on_load_failed(*main, kPanel, LoadError::refused);
        platform.clock.advance(0ms);
        // The failure page's own commit must not count as recovery, or the wait would fall back to
        // one second in each round.
        commit(*main, std::string(kFailurePage) + "?reason=refused&address=x");
        loads(*main);
        // Stops a millisecond short to pin the moment: for the 4 second wait nothing is loaded at
        // 3999 ms, and the panel is at 4000 ms.
        platform.clock.advance(std::chrono::seconds(seconds) - 1ms);
        EXPECT_EQ(loads(*main), std::vector<std::string>{});
        platform.clock.advance(1ms);
        EXPECT_EQ(loads(*main), std::vector<std::string>{kPanel});
    }
    commit(*main, kPanel);
    EXPECT_EQ(platform.clock.pending(), 0u);
    // A new failure starts from one second again.
    events().on_load_failed(*main, kPanel, LoadError::refused);
    platform.clock.advance(1s);
    // This one step runs both the failure page and the retry, so the retry is the last of the
    // loads.
    EXPECT_EQ(loads(*main).back(), kPanel);
}

TEST_F(RecoveryTest, TheNetworkComingBackAndF5TryAtOnce) {
    events().on_load_failed(*main, kPanel, LoadError::unreachable);
    platform.clock.advance(0ms);
    loads(*main);
    // Losing the network loads nothing; its return tries the address at once instead of waiting
    // for the timer.
    shell->network_changed(false);
    EXPECT_EQ(loads(*main), std::vector<std::string>{});
    shell->network_changed(true);
    EXPECT_EQ(loads(*main), std::vector<std::string>{kPanel});
    // While a load is failing, F5 asks for the panel's address again, since a plain reload would
    // bring back the failure page. After the commit below it is an ordinary reload.
    events().on_key_left_by_page(*main, Accelerator{0, "F5"});
    EXPECT_EQ(loads(*main), std::vector<std::string>{kPanel});
    EXPECT_EQ(main->reloads, 0);
    commit(*main, kPanel);
    events().on_key_left_by_page(*main, Accelerator{0, "F5"});
    EXPECT_EQ(main->reloads, 1);
    // With no failure outstanding, the network's return leaves the page alone.
    shell->network_changed(true);
    EXPECT_EQ(loads(*main), std::vector<std::string>{});
}

// Refused means a status from the 500s on a covered origin: 503 is, 404 and 600 are not, and
// neither is 503 from another origin. The empty clock shows that the accepted answers queued
// nothing.
TEST_F(RecoveryTest, OnlyServerErrorsOfCoveredOriginsAreRefused) {
    EXPECT_FALSE(events().on_top_answer(*main, kPanel, 200));
    EXPECT_FALSE(events().on_top_answer(*main, kPanel, 404));
    EXPECT_FALSE(events().on_top_answer(*main, "https://other.example/x", 503));
    EXPECT_FALSE(events().on_top_answer(*main, kPanel, 600));
    EXPECT_EQ(platform.clock.pending(), 0u);
    EXPECT_TRUE(events().on_top_answer(*main, kPanel, 503));
    platform.clock.advance(0ms);
    EXPECT_EQ(loads(*main),
              std::vector<std::string>{std::string(kFailurePage) +
                                       "?reason=server-error&address=https%3A%2F%2Fpanel.kivro.io%2Fapp"});
}

TEST_F(RecoveryTest, AnEndedPageLoadsAgainOnceThenShowsTheFailurePage) {
    events().on_page_ended(*main, PageEnd::crashed);
    EXPECT_EQ(main->reloads, 1);
    EXPECT_EQ(main->notice, "The page stopped working and was loaded again.");
    // Dead until its next document: closing asks the page nothing.
    events().on_close_requested(*main);
    // With its web process gone the page cannot answer, so the window closes at once. After the
    // next commit a close request goes to the page first and the window stays open.
    EXPECT_TRUE(main->closed);
    EXPECT_EQ(main->page_asked_to_close, 0);
    main->closed = false;
    commit(*main, kPanel);
    events().on_close_requested(*main);
    EXPECT_FALSE(main->closed);
    EXPECT_EQ(main->page_asked_to_close, 1);
    platform.clock.advance(8s);
    EXPECT_EQ(main->notice, "");

    // Again soon after: the reason and the address, and nothing by itself.
    platform.clock.advance(21s);
    // 8 s and 21 s make 29 s since the first end, which still counts as soon. Further down an end
    // 31 s after the last one is a first one again, so the limit lies between the two.
    events().on_page_ended(*main, PageEnd::out_of_memory);
    EXPECT_EQ(main->reloads, 1);
    platform.clock.advance(0ms);
    const std::string page =
        std::string(kFailurePage) + "?reason=out-of-memory&address=https%3A%2F%2Fpanel.kivro.io%2Fapp";
    EXPECT_EQ(loads(*main), std::vector<std::string>{page});
    // Its layout is renewed when it commits, and 1 and 3 s later.
    EXPECT_EQ(main->layouts_renewed, 0);
    commit(*main, page);
    EXPECT_EQ(main->layouts_renewed, 1);
    platform.clock.advance(1s);
    EXPECT_EQ(main->layouts_renewed, 2);
    platform.clock.advance(2s);
    EXPECT_EQ(main->layouts_renewed, 3);
    platform.clock.advance(1min);
    EXPECT_EQ(main->layouts_renewed, 3);
    // A failed load would be tried again here; a page that ended twice waits for the user.
    shell->network_changed(true);
    platform.clock.advance(10min);
    EXPECT_EQ(loads(*main), std::vector<std::string>{});
    // F5 there loads the page that ended.
    events().on_key_left_by_page(*main, Accelerator{0, "F5"});
    EXPECT_EQ(loads(*main), std::vector<std::string>{kPanel});
    commit(*main, kPanel);

    // Long after, an end is a first one again.
    events().on_page_ended(*main, PageEnd::crashed);
    // More than eleven minutes have passed on the clock since the second end, so this one gets a
    // reload again.
    EXPECT_EQ(main->reloads, 2);
    commit(*main, kPanel);
    platform.clock.advance(31s);
    events().on_page_ended(*main, PageEnd::ended);
    EXPECT_EQ(main->reloads, 3);
    // Only the failure page after a second end has it.
    EXPECT_EQ(main->layouts_renewed, 3);
}

TEST_F(RecoveryTest, ChildWindowsLeaveFailedLoadsToTheEngineAndRecoverEndedPages) {
    FakeWindow* child = open_child();
    ASSERT_NE(child, nullptr);
    child->shown = "https://panel.kivro.io/signin";
    // False leaves the failure to the engine, which is how a child differs from the main window,
    // although its origin is covered.
    EXPECT_FALSE(events().on_load_failed(*child, child->shown, LoadError::refused));
    EXPECT_FALSE(events().on_top_answer(*child, child->shown, 503));
    events().on_page_ended(*child, PageEnd::crashed);
    EXPECT_EQ(child->reloads, 1);
    // No time passes between the two ends, so the second leads to the failure page with the
    // child's own address.
    events().on_page_ended(*child, PageEnd::crashed);
    platform.clock.advance(0ms);
    EXPECT_EQ(loads(*child), std::vector<std::string>{std::string(kFailurePage) +
                                                      "?reason=crashed&address=https%3A%2F%2Fpanel.kivro.io%2Fsignin"});
    EXPECT_EQ(main->reloads, 0);
    // A window that goes takes its timers with it.
    events().on_destroyed(*child);
    // Nothing is compared after this: the test passes if no leftover timer touches the destroyed
    // window.
    platform.clock.advance(10min);
}

TEST_F(RecoveryTest, TheNoticeFollowsTheUsersLanguage) {
    // The fixture is taken down and set up again by hand, because the locale has to be in place
    // before the shell is built. TearDown ends the stderr capture that SetUp starts anew, and
    // clearing the opened windows makes index 0 the new shell's window.
    TearDown();
    platform.locale = "fa_IR.UTF-8";
    platform.opened.clear();
    shell.reset();
    SetUp();
    events().on_page_ended(*main, PageEnd::crashed);
    EXPECT_EQ(main->notice, "صفحه از کار افتاد و دوباره بارگذاری شد.");
}

}  // namespace
}  // namespace webshell
