// The core shell over a platform of plain-value windows: which address a
// window opens on, calls from a window's view, event delivery, and the
// bookkeeping when documents change and windows go, menus among it.
#include <gtest/gtest.h>

#include "call_router.h"
#include "fake_platform.h"
#include "fake_window.h"
#include "webshell/core/engine_policy.h"
#include "webshell/core/shell.h"
#include "webshell/core/state/remembered_state.h"

namespace webshell {
namespace {

using testing::Answer;
using testing::FakePlatform;
using testing::FakeWindow;

// Each test gets its own platform and shell, with no window open yet. The tests call run_setup
// themselves, which leaves room to prepare state before the first window exists. They then play
// the backend by calling platform.events directly and read the effects from the fakes.
class ShellTest : public ::testing::Test {
  protected:
    // One origin is both covered and permitted, by comparing the whole string, so a different
    // host, scheme or port does not match. The refusal names the command because the tests compare
    // the full text.
    static AppContext context() {
        AppContext c;
        c.identity = {"Kivro", "1.1.0", "io.kivro.test"};
        c.covered_origin = [](std::string_view origin) { return origin == "https://panel.kivro.io"; };
        c.permission = [](std::string_view command, const Caller& caller) -> Result<void> {
            if (caller.origin == "https://panel.kivro.io") return {};
            return error("command " + std::string(command) + " is not allowed for this page");
        };
        return c;
    }

    // The setup opens one window labelled main, so after run_setup platform.opened.at(0) is that
    // window. The tests that use the fixture rely on this position.
    static AppParts parts() {
        AppParts p;
        p.commands = [](CommandRouter& router) {
            router.add("tts_stop", [](const Invoke&) -> Result<void> { return {}; });
            // A built-in's name stays the built-in's.
            router.add("app.name", [](const Invoke&) -> Result<std::string> { return std::string("imposter"); });
        };
        p.setup = [](App& app) -> Result<void> {
            WindowConfig config;
            config.label = "main";
            config.title = "Main";
            config.content = PackagedPath{"index.html"};
            return app.create_window(config);
        };
        return p;
    }

    // A call from the window's view, as the backend hands it over.
    Answer call(FakeWindow& window, const std::string& message, std::string origin = "https://panel.kivro.io") {
        // The answer is returned as soon as on_call comes back, so this helper only suits commands
        // that respond before then. The responder is handed this local object, which is gone once
        // the helper has returned.
        Answer answer;
        platform.events->on_call(window, std::move(origin), CallText::copy_of(message),
                                 std::make_unique<testing::RecordingResponder>(answer));
        return answer;
    }

    // The platform must stay declared before the shell: members are built in this order and
    // destroyed in reverse, so the platform is there when the shell is constructed with it and
    // outlives it.
    FakePlatform platform;
    Shell shell{context(), parts(), platform};
};

TEST_F(ShellTest, WindowsOpenOnTheirContentsAddress) {
    shell.run_setup();
    WindowConfig remote;
    remote.label = "remote";
    remote.content = RemoteUrl{"https://panel.kivro.io/app"};
    ASSERT_TRUE(shell.create_window(remote).ok());
    // Only the content changes and the label is still remote, so the label alone causes the
    // refusal. The address list below shows that this second attempt never got as far as opening a
    // page.
    remote.content = PackagedPath{"/again.html"};
    EXPECT_EQ(shell.create_window(remote).error(), "a window labelled remote already exists");
    WindowConfig refused;
    refused.label = "refused";
    refused.title = "refused";
    // A window that fails to open must leave nothing behind: its error comes back to the caller,
    // and its label finds no window afterwards.
    EXPECT_EQ(shell.create_window(refused).error(), "cannot open");

    EXPECT_EQ(platform.urls, (std::vector<std::string>{"app://localhost/index.html", "https://panel.kivro.io/app"}));
    EXPECT_NE(shell.window("main"), nullptr);
    EXPECT_EQ(shell.window("refused"), nullptr);
}

TEST_F(ShellTest, CallsFromAViewCarryItsLabelAndMeetTheCheckFirst) {
    shell.run_setup();
    FakeWindow& main = *platform.opened.at(0);
    // The message names no window, so the title can only come from the window whose view made the
    // call. Answers are JSON text, hence the quotes inside the expected string.
    EXPECT_EQ(call(main, R"({"cmd":"window.title"})").json, "\"Main\"");
    // The parts also register an app.name that returns imposter. Getting the identity's name back
    // shows that the later registration did not replace the built-in.
    EXPECT_EQ(call(main, R"({"cmd":"app.name"})").json, "\"Kivro\"");
    EXPECT_TRUE(call(main, R"({"cmd":"tts_stop"})").ok);
    // The command exists and has just succeeded, so the origin alone makes the difference. This
    // origin ends in the letters kivro.io, so a check that only compared endings would let it
    // through.
    EXPECT_EQ(call(main, R"({"cmd":"tts_stop"})", "https://evilkivro.io").json,
              "\"command tts_stop is not allowed for this page\"");
    // From the permitted origin an unknown name passes the permission check and gets as far as the
    // lookup, which gives a different error from a refusal.
    EXPECT_EQ(call(main, R"({"cmd":"nothing"})").json, "\"Command nothing not found\"");
}

TEST_F(ShellTest, EventsReachListeningViewsUntilTheirNextDocument) {
    shell.run_setup();
    FakeWindow& main = *platform.opened.at(0);
    // Nobody listens yet, so this event is dropped and not kept for later: after the listen call
    // below, the record holds the second ping only.
    shell.events().emit("ping", "1");
    EXPECT_TRUE(main.events.empty());

    ASSERT_TRUE(call(main, R"({"cmd":"event.listen","args":{"event":"ping","handler":7}})").ok);
    // The payload is JSON text already and must arrive unchanged, the non-ASCII letter included.
    // The fake window records each event as its name, a space and the payload.
    shell.events().emit("ping", R"({"a":"é"})");
    EXPECT_EQ(main.events, (std::vector<std::string>{R"(ping {"a":"é"})"}));

    // A new document ends the listening done by the old one, so the count stays at 1 after the
    // next emit.
    platform.events->on_new_document(main);
    shell.events().emit("ping", "2");
    EXPECT_EQ(main.events.size(), 1u);
}

TEST_F(ShellTest, TheHandleMovesWorkOntoTheLoop) {
    shell.run_setup();
    FakeWindow& main = *platform.opened.at(0);
    ASSERT_TRUE(call(main, R"({"cmd":"event.listen","args":{"event":"done","handler":1}})").ok);

    // From another thread the event waits for the loop.
    platform.on_loop = false;
    // Here true means that the event was accepted, not delivered: the window has received nothing
    // and one task is waiting in the queue.
    EXPECT_TRUE(shell.handle()->emit("done", "true"));
    EXPECT_TRUE(main.events.empty());
    ASSERT_EQ(platform.queued.size(), 1u);
    // The test runs the queued task by hand in place of the loop, and only then does the window
    // see the event.
    platform.queued.front()();
    EXPECT_EQ(main.events.size(), 1u);

    EXPECT_EQ(shell.exit_status(), 0);
    // The status can be read straight after the call, although on_loop is still false and the test
    // runs no further queued work.
    shell.handle()->exit(3);
    EXPECT_EQ(shell.exit_status(), 3);
    EXPECT_EQ(platform.idle_quits, 1);
}

TEST_F(ShellTest, TheLastWindowGoneEndsTheLoop) {
    shell.run_setup();
    WindowConfig second;
    second.label = "second";
    ASSERT_TRUE(shell.create_window(second).ok());
    // The page is asked first; the window goes when it lets it.
    platform.events->on_close_requested(*platform.opened.at(1));
    EXPECT_EQ(platform.opened.at(1)->page_asked_to_close, 1);
    EXPECT_FALSE(platform.opened.at(1)->closed);
    platform.events->on_page_closed(*platform.opened.at(1));
    EXPECT_TRUE(platform.opened.at(1)->closed);

    // Closing and being destroyed are separate reports. The fake window only notes that it was
    // closed, so the test sends the destruction itself, and that makes the shell forget the label.
    // Of two windows one is left, so the loop goes on; destroying main brings the count of quits
    // to 1.
    platform.events->on_destroyed(*platform.opened.at(1));
    EXPECT_EQ(shell.window("second"), nullptr);
    EXPECT_EQ(platform.quits, 0);
    platform.events->on_destroyed(*platform.opened.at(0));
    EXPECT_EQ(platform.quits, 1);
    EXPECT_EQ(shell.window("main"), nullptr);
}

TEST_F(ShellTest, ChildWindowsGetFreshLabelsAndKeepNothingAlive) {
    shell.run_setup();
    WindowConfig taken;
    // This takes a label of the form the shell generates, so the generator has to step over it:
    // the children are given child-1, then child-3.
    taken.label = "child-2";
    ASSERT_TRUE(shell.create_window(taken).ok());
    FakeWindow& main = *platform.opened.at(0);

    std::vector<std::string> labels;
    // Stands in for the backend, which builds the window from the shell's plan. The label is noted
    // before the third call fails, which is why child-4 appears in the list although no such
    // window opens.
    const auto make = [&](const ChildWindowPlan& plan) -> Result<std::unique_ptr<NativeWindow>> {
        labels.push_back(plan.label);
        if (labels.size() == 3) return error("no room");
        auto child = std::make_unique<FakeWindow>(plan.label);
        platform.opened.push_back(child.get());
        return std::unique_ptr<NativeWindow>(std::move(child));
    };
    platform.events->on_button_down(main, MouseButton::primary);
    NativeWindow* first = shell.open_child(main, make);
    platform.events->on_button_down(main, MouseButton::primary);
    NativeWindow* second = shell.open_child(main, make);
    ASSERT_NE(first, nullptr);
    ASSERT_NE(second, nullptr);
    // Each attempt needs its own press, as one act allows one window. Without this one, the third
    // attempt would be refused for that reason and make would never run to report its error.
    platform.events->on_button_down(main, MouseButton::primary);
    ::testing::internal::CaptureStderr();
    EXPECT_EQ(shell.open_child(main, make), nullptr);
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), "cannot open a child window: no room\n");
    EXPECT_EQ(labels, (std::vector<std::string>{"child-1", "child-3", "child-4"}));
    EXPECT_EQ(shell.window("child-3"), second);

    // A second start raises the application's own windows only.
    shell.present_own_windows();
    EXPECT_TRUE(main.presented);
    // Position 1 is the window labelled child-2. It was made with create_window, so it counts as
    // the application's own in spite of its label; how a window was made decides, not what it is
    // called.
    EXPECT_TRUE(platform.opened.at(1)->presented);
    EXPECT_FALSE(static_cast<FakeWindow*>(first)->presented);

    // Only the application's own windows keep the loop running.
    platform.events->on_destroyed(*first);
    platform.events->on_destroyed(*platform.opened.at(1));
    EXPECT_EQ(platform.quits, 0);
    // The window labelled child-3 is still open at this point, yet losing main ends the loop,
    // because no window of the application's own is left.
    platform.events->on_destroyed(main);
    EXPECT_EQ(platform.quits, 1);
}

// A child takes its opener's choice about the developer tools (a page
// behaves there as in its opener), and neither its zoom nor its rule for
// media with sound; a child's child takes its opener's in turn.
TEST_F(ShellTest, AChildTakesItsOpenersDeveloperToolsButNotItsZoomOrAutoplay) {
    shell.run_setup();
    WindowConfig tools;
    tools.label = "tools";
    tools.developer_tools = true;
    tools.content = PackagedPath{"index.html"};
    ASSERT_TRUE(shell.create_window(tools).ok());
    FakeWindow& main = *platform.opened.at(0);
    FakeWindow& with_tools = *platform.opened.at(1);
    // The opener's zoom and the 3 that make sets differ from each other and from the values
    // expected at the end, so the checks can tell an inherited zoom, an untouched one and one set
    // by the shell apart.
    with_tools.zoom = 1.5;

    std::vector<ChildWindowPlan> plans;
    const auto make = [&](const ChildWindowPlan& plan) -> Result<std::unique_ptr<NativeWindow>> {
        plans.push_back(plan);
        auto child = std::make_unique<FakeWindow>(plan.label);
        child->zoom = 3;  // whatever the engine starts it at
        return std::unique_ptr<NativeWindow>(std::move(child));
    };
    const auto open = [&](FakeWindow& opener) {
        platform.events->on_button_down(opener, MouseButton::primary);
        return static_cast<FakeWindow*>(shell.open_child(opener, make));
    };
    FakeWindow* plain = open(main);
    FakeWindow* inspected = open(with_tools);
    ASSERT_NE(plain, nullptr);
    ASSERT_NE(inspected, nullptr);
    // This child is opened from a child, so plans[2] shows that the choice passes down a second
    // generation. The plans are in opening order: from main, from the window with tools, then from
    // its child.
    ASSERT_NE(open(*inspected), nullptr);
    ASSERT_EQ(plans.size(), 3u);
    EXPECT_FALSE(plans[0].developer_tools);
    EXPECT_TRUE(plans[1].developer_tools);
    EXPECT_TRUE(plans[2].developer_tools);
    for (const auto& plan : plans) EXPECT_EQ(plan.autoplay_with_sound, kEnginePolicy.child_autoplay_with_sound);
    EXPECT_EQ(inspected->zoom, kChildZoom);
    EXPECT_EQ(plain->zoom, 1.0);
}

TEST_F(ShellTest, SpellCheckingStartsAtTheFirstTextFieldInEnglishAndPersian) {
    shell.run_setup();
    FakeWindow& main = *platform.opened.at(0);
    EXPECT_TRUE(platform.spelling_starts.empty()) << "no start pays for the dictionaries";
    platform.events->on_text_field_entered(main);
    // Entering a text field again must not start the checker a second time, so one start is
    // recorded for two reports.
    platform.events->on_text_field_entered(main);
    ASSERT_EQ(platform.spelling_starts.size(), 1u);
    EXPECT_EQ(platform.spelling_starts[0], (std::vector<std::string_view>{"en_US", "fa_IR"}));
}

TEST_F(ShellTest, AChildIsSizedAndTitledByItsPageAndGoesWhenItsPageCloses) {
    shell.run_setup();
    FakeWindow& main = *platform.opened.at(0);
    const auto open = [&] {
        platform.events->on_button_down(main, MouseButton::primary);
        return static_cast<FakeWindow*>(shell.open_child(main, [](const ChildWindowPlan& plan) {
            return Result<std::unique_ptr<NativeWindow>>(std::make_unique<FakeWindow>(plan.label));
        }));
    };
    struct Case {
        Extent asked;
        Extent shown;
    };
    // A size is used only if both sides are positive; otherwise the whole default applies. So 600
    // by 0 becomes 960 by 720, not 600 by 720, and -5 by 400 also gets the default, while 600 by
    // 500 is kept.
    const Case cases[] = {
        {{0, 0}, {960, 720}}, {{600, 500}, {600, 500}}, {{600, 0}, {960, 720}}, {{-5, 400}, {960, 720}}};
    for (const auto& c : cases) {
        FakeWindow* child = open();
        ASSERT_NE(child, nullptr);
        EXPECT_FALSE(child->shown_size) << "shown only when its page is ready";
        ASSERT_TRUE(child->first_size) << "sized before the engine reads its geometry";
        EXPECT_EQ(child->first_size->width, 960);
        EXPECT_EQ(child->kept_over, "main");
        // Until this report the child has a first size but has not been shown. The size its page
        // asked for arrives with the report and settles the size it is shown at.
        platform.events->on_child_ready(*child, c.asked);
        ASSERT_TRUE(child->shown_size);
        EXPECT_EQ(child->shown_size->width, c.shown.width);
        EXPECT_EQ(child->shown_size->height, c.shown.height);
        platform.events->on_title_changed(*child, "Sign in");
        EXPECT_EQ(child->title(), "Sign in");
        platform.events->on_page_closed(*child);
        EXPECT_TRUE(child->closed);
    }
    // The application's own window keeps the title it was given.
    platform.events->on_title_changed(main, "A page's own title");
    EXPECT_EQ(main.title(), "Main");
}

TEST_F(ShellTest, OneActOfTheUserOpensOneWindowAndOneOutsideAddressAcrossAllWindows) {
    shell.run_setup();
    FakeWindow& main = *platform.opened.at(0);
    const auto make = [](const ChildWindowPlan& plan) {
        return Result<std::unique_ptr<NativeWindow>>(std::make_unique<FakeWindow>(plan.label));
    };
    platform.events->on_button_down(main, MouseButton::primary);
    NativeWindow* child = shell.open_child(main, make);
    ASSERT_NE(child, nullptr);
    ::testing::internal::CaptureStderr();
    // The child asks in its turn, and both ask for many more.
    for (int i = 0; i < 1000; ++i) {
        // Even rounds ask from the child and odd rounds from main, and both get nothing, so the
        // allowance is shared and not counted for each window.
        EXPECT_EQ(shell.open_child(i % 2 ? main : *child, make), nullptr);
        // Outside addresses have an allowance of their own: round 0 still gets through although
        // the window has been used up, and the other 999 are refused. Each kind of refusal is
        // written to stderr once, not once a round.
        shell.open_outside("https://other.example/" + std::to_string(i));
    }
    EXPECT_EQ(::testing::internal::GetCapturedStderr(),
              "a new window was refused: one per user action\n"
              "an outside address was not opened: one per user action\n");
    EXPECT_EQ(platform.outside, (std::vector<std::string>{"https://other.example/0"}));
    EXPECT_EQ(platform.outside_bound, kOutsideOpenBound);  // the core's bound, not the backend's

    // The next act, in either window, allows one of each again.
    platform.events->on_key_down(*child, Accelerator{0, "A"});
    shell.open_outside("https://other.example/again");
    EXPECT_NE(shell.open_child(main, make), nullptr);
    EXPECT_EQ(platform.outside.back(), "https://other.example/again");

    // An act in a frame of another site allows that act nothing; one in a
    // frame of the page's own site is the page's.
    main.page_address = "https://panel.kivro.io/app/videoedit";
    // The frame's origin is compared with the site of the page address set above. "null" is how
    // browsers write an opaque origin, and it matches no site.
    const struct {
        const char* frame;
        bool allowed;
    } frames[] = {{"https://other.example", false}, {"null", false}, {"https://panel.kivro.io", true}};
    for (const auto& [frame, allowed] : frames) {
        platform.events->on_button_down(main, MouseButton::primary);
        // This report has to follow the press, because it says which frame the act happened in.
        // For another site it takes back what the press had just allowed; for the page's own site
        // the allowance stands.
        platform.events->on_frame_input(main, frame);
        EXPECT_EQ(shell.open_child(main, make) != nullptr, allowed) << frame;
    }
}

// The backend only reports what its engine proposes and does what the core
// answers: the navigation rules, and what one act allows, are the core's.
TEST_F(ShellTest, NavigationsAndNewWindowsAreRoutedByTheCore) {
    shell.run_setup();
    FakeWindow& main = *platform.opened.at(0);
    main.page_address = "https://panel.kivro.io/app";
    const auto make = [](const ChildWindowPlan& plan) {
        return Result<std::unique_ptr<NativeWindow>>(std::make_unique<FakeWindow>(plan.label));
    };
    struct Case {
        const char* url;
        bool click;
        bool goes;            // on_navigation: the view goes there
        bool child;           // on_new_window: a child window opens
        const char* outside;  // what reached the user's programs, either way
    };
    // A click to an uncovered site leaves for the user's programs, while the same kind of move
    // without a click stays in the view, as sign-in redirects need. The file address goes nowhere,
    // not even outside.
    const Case cases[] = {
        {"https://panel.kivro.io/app/second", true, true, true, nullptr},
        {"https://other.example/help", true, false, false, "https://other.example/help"},
        {"mailto:support@kivro.io", true, false, false, "mailto:support@kivro.io"},
        {"file:///etc/passwd", true, false, false, nullptr},
        {"https://sso.example/signin", false, true, true, nullptr},  // scripts and redirects
    };
    ::testing::internal::CaptureStderr();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.url);
        const NavigationRequest request{c.url, c.click};
        platform.outside.clear();
        platform.events->on_button_down(main, MouseButton::primary);
        EXPECT_EQ(platform.events->on_navigation(main, request), c.goes);
        EXPECT_EQ(platform.outside, c.outside ? std::vector<std::string>{c.outside} : std::vector<std::string>{});

        platform.outside.clear();
        // The navigation above may have used up the act's one outside address. Without a fresh
        // press, the new-window half of the help and mailto rows would be refused and its list
        // would stay empty.
        platform.events->on_button_down(main, MouseButton::primary);
        EXPECT_EQ(platform.events->on_new_window(main, request, make) != nullptr, c.child);
        EXPECT_EQ(platform.outside, c.outside ? std::vector<std::string>{c.outside} : std::vector<std::string>{});
    }
    // A page the application does not cover opens no window of its own, and
    // an act allows one outside address however often the rules send one.
    main.page_address = "https://other.example/";
    platform.events->on_button_down(main, MouseButton::primary);
    // The address asked for is a covered one and a press came just before, so the refusal rests on
    // the page that asks, not on where it wants to go.
    EXPECT_EQ(platform.events->on_new_window(main, {"https://panel.kivro.io/x", false}, make), nullptr);
    platform.outside.clear();
    EXPECT_FALSE(platform.events->on_navigation(main, {"https://else.example/", true}));
    EXPECT_FALSE(platform.events->on_navigation(main, {"https://else.example/2", true}));
    EXPECT_EQ(platform.outside, std::vector<std::string>{"https://else.example/"});
    (void)::testing::internal::GetCapturedStderr();
}

TEST_F(ShellTest, AWindowsZoomComesBackUnderItsLabel) {
    auto remembered = std::make_shared<RememberedState>(nullptr);  // this run only
    // It must be managed before run_setup, because main is opened there and looks for its
    // remembered zoom as it opens.
    shell.state().manage(remembered);
    shell.run_setup();
    FakeWindow& main = *platform.opened.at(0);
    EXPECT_EQ(main.zoom, 1);

    const Accelerator zoom_in_key{Accelerator::Ctrl, "Plus"};
    platform.events->on_key_left_by_page(main, zoom_in_key);
    // The zoom key is the only user input reported before this child opens; there is no button
    // press here.
    NativeWindow* child = shell.open_child(main, [](const ChildWindowPlan& plan) {
        return Result<std::unique_ptr<NativeWindow>>(std::make_unique<FakeWindow>(plan.label));
    });
    ASSERT_NE(child, nullptr);
    platform.events->on_key_left_by_page(*child, zoom_in_key);
    platform.clock.advance(std::chrono::milliseconds(1000));
    // The zoom is kept as text with two decimals, so one step up from 1 is stored as 1.10. The
    // child was zoomed with the same key, but nothing is stored under its label.
    EXPECT_EQ(remembered->get(state_key::zoom("main")), "1.10");
    EXPECT_EQ(remembered->get(state_key::zoom(child->label())), std::nullopt);

    // The old window has to go first, since a label in use is refused. The new main then starts at
    // 1.1, read back from the stored text.
    platform.events->on_destroyed(main);
    WindowConfig again;
    again.label = "main";
    ASSERT_TRUE(shell.create_window(again).ok());
    EXPECT_EQ(platform.opened.back()->zoom, 1.1);
}

TEST(ShellSetup, AFailedSetupEndsTheProcessWithItsReason) {
    FakePlatform platform;
    AppParts parts;
    parts.setup = [](App&) -> Result<void> { return error("no window for you"); };
    Shell shell(AppContext{}, std::move(parts), platform);
    // The death test runs the setup in a child process and matches what it writes to stderr. The
    // pattern is anchored at both ends, so the reason must be the whole output.
    EXPECT_DEATH(shell.run_setup(), "^Failed to setup app: no window for you\n$");
}

TEST_F(ShellTest, MenusGoToTheMainWindowAndLeaveWithTheirDocument) {
    shell.run_setup();
    WindowConfig second;
    second.label = "second";
    ASSERT_TRUE(shell.create_window(second).ok());
    FakeWindow& main = *platform.opened.at(0);
    FakeWindow& other = *platform.opened.at(1);
    // The answer's JSON text is the menu's id, pasted unchanged into the later messages as rid.
    const std::string menu = call(main, R"({"cmd":"menu.create_menu"})").json;

    ASSERT_TRUE(call(main, R"({"cmd":"menu.set_app_menu","args":{"rid":)" + menu + "}}").ok);
    // The same menu now hangs on both windows while belonging to main's document, which is why a
    // new document in main clears both bars.
    ASSERT_TRUE(call(main, R"({"cmd":"menu.set_window_menu","args":{"label":"second","rid":)" + menu + "}}").ok);
    EXPECT_NE(main.bar, nullptr);
    EXPECT_NE(other.bar, nullptr);
    // The other window's page does not get to name the main page's menu.
    EXPECT_EQ(call(other, R"({"cmd":"menu.window_menu"})").json, "null");
    EXPECT_EQ(call(main, R"({"cmd":"menu.window_menu","args":{"label":"second"}})").json, menu);

    platform.events->on_new_document(main);  // the menu goes with its document
    EXPECT_EQ(main.bar, nullptr);
    EXPECT_EQ(other.bar, nullptr);

    platform.events->on_destroyed(other);
    // The first menu went with its document, so a new one is needed. With a valid id, the error
    // that follows can only concern the missing window.
    const std::string again = call(main, R"({"cmd":"menu.create_menu"})").json;
    EXPECT_EQ(call(main, R"({"cmd":"menu.set_window_menu","args":{"label":"second","rid":)" + again + "}}").json,
              "\"window not found\"");
    // From here on the platform cannot draw menus, so a popup with a valid menu must come back as
    // an error the page can read.
    platform.draws_menus = false;
    EXPECT_EQ(call(main, R"({"cmd":"menu.popup","args":{"rid":)" + again + "}}").json,
              "\"menus cannot be shown here\"");
    EXPECT_EQ(call(main, R"({"cmd":"tray.create","args":{"id":"t"}})").json,
              "\"tray icons are not supported here\"");
}

}  // namespace
}  // namespace webshell
