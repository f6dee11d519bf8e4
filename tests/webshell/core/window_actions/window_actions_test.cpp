// The window's shortcuts and what counts as the user's act, through the
// shell over the fake backend: the backend reports keys the page left alone
// and mouse buttons; the core picks the action and runs the window's
// primitives.
#include <gtest/gtest.h>

#include "call_router.h"
#include "fake_platform.h"
#include "fake_window.h"
#include "webshell/core/shell.h"
#include "webshell/core/state/remembered_state.h"
#include "webshell/core/window_actions/key_reading.h"

namespace webshell {
namespace {

using testing::FakePlatform;
using testing::FakeWindow;
using namespace std::chrono_literals;

// A store that counts its writes.
struct CountingStorage final : StateStorage {
    explicit CountingStorage(int& writes) : writes(writes) {}
    std::optional<std::string> read() override { return std::nullopt; }
    Result<void> replace(std::string_view) override {
        ++writes;
        return {};
    }
    int& writes;
};

class WindowActionsTest : public ::testing::Test {
  protected:
    void SetUp() override {
        shell.state().manage(remembered);
        WindowConfig config;
        config.label = "main";
        ASSERT_TRUE(shell.create_window(config).ok());
        window = platform.opened.at(0);
    }

    bool press(const std::string& keys) { return press(keys, *window); }
    bool press(const std::string& keys, FakeWindow& in) {
        auto key = parse_accelerator(keys);
        EXPECT_TRUE(key.ok()) << keys;
        platform.events->on_key_down(in, key.value());
        return platform.events->on_key_left_by_page(in, key.value());
    }
    // A key the accelerator texts cannot name, as the backend reports it.
    bool press_named(std::uint8_t modifiers, NamedKey key) {
        const Accelerator pressed{modifiers, std::string(key_name(key))};
        return platform.events->on_key_left_by_page(*window, pressed);
    }

    FakePlatform platform;
    Shell shell{AppContext{}, AppParts{}, platform};
    std::shared_ptr<RememberedState> remembered = std::make_shared<RememberedState>(nullptr);
    FakeWindow* window = nullptr;
};

TEST_F(WindowActionsTest, EachShortcutRunsItsPrimitive) {
    const struct {
        const char* keys;
        const char* done;
    } cases[] = {
        {"F5", "reload"},         {"Ctrl+R", "reload"}, {"Ctrl+Shift+R", nullptr}, {"Alt+Left", "back"},
        {"Alt+Right", "forward"}, {"Ctrl+P", "print"},  {"Ctrl+Alt+P", nullptr},   {"Left", nullptr},
        {"R", nullptr},           {"Ctrl+Q", nullptr},  {"Ctrl+W", nullptr},       {"Shift+F5", nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.keys);
        window->done.clear();
        const int reloads = window->reloads;
        EXPECT_EQ(press(c.keys), c.done != nullptr);
        if (window->reloads > reloads) window->done.push_back("reload");  // through the recovery controller
        EXPECT_EQ(window->done, c.done ? std::vector<std::string>{c.done} : std::vector<std::string>{});
    }
    window->done.clear();
    EXPECT_TRUE(press_named(0, NamedKey::Back));
    EXPECT_TRUE(press_named(0, NamedKey::Forward));
    EXPECT_EQ(window->done, (std::vector<std::string>{"back", "forward"}));
}

// The engine's scrolling keeps arrow keys, so the page's document reports
// the ones it left alone; only those are read from there, and they are the
// window's shortcuts as any other key the page left.
TEST_F(WindowActionsTest, TheDocumentReportsOnlyArrowKeysAndTheyRunTheirShortcuts) {
    const struct {
        Accelerator key;
        const char* done;
    } cases[] = {
        {{Accelerator::Alt, "Left"}, "back"},
        {{Accelerator::Alt, "Right"}, "forward"},
        {{0, "Left"}, nullptr},
        {{Accelerator::Alt, "Up"}, nullptr},
        {{Accelerator::Ctrl, "P"}, nullptr},  // a shortcut, but not a key the document reports
        {{0, "F5"}, nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(accelerator_text(c.key));
        window->done.clear();
        platform.events->on_key_left_by_document(*window, c.key);
        EXPECT_EQ(window->done, c.done ? std::vector<std::string>{c.done} : std::vector<std::string>{});
        EXPECT_EQ(reported_by_document(c.key), c.key.key == "Left" || c.key.key == "Right" || c.key.key == "Up");
    }
    EXPECT_EQ(window->reloads, 0);
}

// While the page has the focus its document reports the arrows, so the
// window's own report of one is not read: each press acts once. Elsewhere
// (a menu bar has the focus) the window's report is the only one.
TEST_F(WindowActionsTest, AnArrowTheDocumentReportsActsOnceWhileThePageHasTheFocus) {
    const Accelerator back{Accelerator::Alt, "Left"};
    window->page_focused = true;
    platform.events->on_key_down(*window, back);
    EXPECT_FALSE(platform.events->on_key_left_by_page(*window, back));
    platform.events->on_key_left_by_document(*window, back);
    EXPECT_EQ(window->done, std::vector<std::string>{"back"});
    EXPECT_TRUE(press("F5"));  // other shortcuts come from the window as ever
    EXPECT_EQ(window->reloads, 1);

    window->done.clear();
    window->page_focused = false;
    EXPECT_TRUE(press("Alt+Left"));
    EXPECT_EQ(window->done, std::vector<std::string>{"back"});
}

// The page's own print() and the user's ctrl+P open one dialog over a
// window at a time; once it is answered the next ask opens it again.
TEST_F(WindowActionsTest, ThePagesPrintAndCtrlPShareOneDialogPerWindow) {
    const std::vector<std::string> one_print{"print"};
    platform.events->on_print_asked(*window);
    EXPECT_EQ(window->done, one_print);
    EXPECT_TRUE(press("Ctrl+P")) << "taken, as every shortcut is";
    platform.events->on_print_asked(*window);
    EXPECT_EQ(window->done, one_print) << "no second dialog while one is up";

    WindowConfig config;
    config.label = "second";
    ASSERT_TRUE(shell.create_window(config).ok());
    FakeWindow& second = *platform.opened.at(1);
    platform.events->on_print_asked(second);
    EXPECT_EQ(second.done, one_print) << "each window has its own";

    auto closed = std::move(window->print_closed);
    closed();  // answered: the core lets it go
    EXPECT_EQ(window->print_dialogs_up, 0);
    EXPECT_TRUE(press("Ctrl+P"));
    EXPECT_EQ(window->done, (std::vector<std::string>{"print", "print"}));
    EXPECT_EQ(window->print_dialogs_up, 1);

    // A window that goes takes its dialog down first (the fake's dialog
    // counts in its window, so a dialog left behind would write to a window
    // that is gone).
    platform.events->on_destroyed(second);
}

TEST_F(WindowActionsTest, ZoomKeysStepTheLevelWithOrWithoutShiftAndTheLevelIsRemembered) {
    EXPECT_TRUE(press("Ctrl+Plus"));
    EXPECT_DOUBLE_EQ(window->zoom, 1.1);
    EXPECT_TRUE(press("Ctrl+Shift+Equal"));
    EXPECT_DOUBLE_EQ(window->zoom, 1.25);
    EXPECT_TRUE(press("Ctrl+Minus"));
    EXPECT_TRUE(press_named(Accelerator::Ctrl | Accelerator::Shift, NamedKey::Underscore));
    EXPECT_DOUBLE_EQ(window->zoom, 1.0);
    EXPECT_TRUE(press("Ctrl+Minus"));
    platform.clock.advance(1000ms);
    EXPECT_EQ(remembered->get(state_key::zoom("main")), "0.90");
    EXPECT_TRUE(press("Ctrl+0"));
    EXPECT_DOUBLE_EQ(window->zoom, 1.0);
    platform.clock.advance(1000ms);
    EXPECT_EQ(remembered->get(state_key::zoom("main")), "1.00");
    // Ctrl with another modifier is not a zoom key.
    EXPECT_FALSE(press("Ctrl+Alt+Plus"));
    EXPECT_DOUBLE_EQ(window->zoom, 1.0);
}

TEST(ZoomWrites, ManyPressesAreWrittenAtMostOnceASecondAndTheLastAtTheEnd) {
    FakePlatform platform;
    Shell shell{AppContext{}, AppParts{}, platform};
    int writes = 0;
    auto remembered = std::make_shared<RememberedState>(std::make_unique<CountingStorage>(writes));
    shell.state().manage(remembered);
    WindowConfig config;
    config.label = "main";
    ASSERT_TRUE(shell.create_window(config).ok());
    FakeWindow& window = *platform.opened.at(0);
    const Accelerator zoom_in{Accelerator::Ctrl, "Plus"};
    const Accelerator zoom_out{Accelerator::Ctrl, "Minus"};
    // 2.5 s of presses, stepping in and out: at most one write a second (a
    // level the file already holds is not written again).
    for (int i = 0; i < 50; ++i) {
        platform.events->on_key_left_by_page(window, i % 2 ? zoom_out : zoom_in);
        platform.clock.advance(50ms);
    }
    EXPECT_EQ(writes, 1);
    EXPECT_EQ(remembered->get(state_key::zoom("main")), "1.00");
    platform.events->on_key_left_by_page(window, zoom_in);
    EXPECT_EQ(writes, 1);
    // The end writes the last level at once.
    EXPECT_EQ(shell.finish(), 0);
    EXPECT_EQ(writes, 2);
    EXPECT_EQ(remembered->get(state_key::zoom("main")), "1.10");
    EXPECT_EQ(platform.clock.pending(), 0u);
}

TEST_F(WindowActionsTest, F11TurnsTheWindowsFullscreenOnAndOff) {
    EXPECT_TRUE(press("F11"));
    EXPECT_TRUE(window->window_flags.fullscreen);
    EXPECT_TRUE(press("F11"));
    EXPECT_FALSE(window->window_flags.fullscreen);
}

// Whether the inspector may open is the core's, from the window's config:
// the backend is asked to toggle it only where developer tools are on.
TEST_F(WindowActionsTest, InspectorKeysToggleItWhereDeveloperToolsAreOnAndAreTakenEverywhere) {
    WindowConfig config;
    config.label = "tools";
    config.developer_tools = true;
    ASSERT_TRUE(shell.create_window(config).ok());
    FakeWindow* tools = platform.opened.at(1);
    for (const char* keys : {"F12", "Ctrl+Shift+I"}) {
        SCOPED_TRACE(keys);
        EXPECT_TRUE(press(keys));  // taken, though nothing opens
        EXPECT_FALSE(window->devtools_open);
        EXPECT_TRUE(press(keys, *tools));
        EXPECT_TRUE(tools->devtools_open);
        EXPECT_TRUE(press(keys, *tools));
        EXPECT_FALSE(tools->devtools_open);
    }
}

TEST_F(WindowActionsTest, SideButtonsMoveThroughTheHistoryAndOtherButtonsReachThePage) {
    EXPECT_TRUE(platform.events->on_button_down(*window, MouseButton::back));
    EXPECT_TRUE(platform.events->on_button_down(*window, MouseButton::forward));
    for (auto button : {MouseButton::primary, MouseButton::middle, MouseButton::secondary, MouseButton::other}) {
        EXPECT_FALSE(platform.events->on_button_down(*window, button));
    }
    EXPECT_EQ(window->done, (std::vector<std::string>{"back", "forward"}));
}

TEST_F(WindowActionsTest, EveryKeyAndButtonIsAnActOfTheUser) {
    const auto child = [](const ChildWindowPlan& plan) {
        return Result<std::unique_ptr<NativeWindow>>(std::make_unique<FakeWindow>(plan.label));
    };
    ::testing::internal::CaptureStderr();
    EXPECT_NE(shell.open_child(*window, child), nullptr);
    EXPECT_EQ(shell.open_child(*window, child), nullptr);  // one per act
    // A key without a name here, which the page then takes, still counts.
    platform.events->on_key_down(*window, Accelerator{});
    EXPECT_NE(shell.open_child(*window, child), nullptr);
    EXPECT_EQ(shell.open_child(*window, child), nullptr);
    platform.events->on_button_down(*window, MouseButton::primary);
    EXPECT_NE(shell.open_child(*window, child), nullptr);
    (void)::testing::internal::GetCapturedStderr();
}

TEST(AcceleratorKeys, NamedKeysReadBackAndOnlyTheMenusKeysParse) {
    for (int i = 0; i < kNamedKeyCount; ++i) {
        const auto key = static_cast<NamedKey>(i);
        EXPECT_EQ(named_key(key_name(key)), key);
        const bool in_menus = i <= static_cast<int>(NamedKey::Semicolon);
        EXPECT_EQ(parse_accelerator("Ctrl+" + std::string(key_name(key))).ok(), in_menus) << key_name(key);
    }
    EXPECT_EQ(named_key("plus"), std::nullopt);  // exact spelling only
}

TEST(AcceleratorKeys, EveryKeyTextTakesApartAndBackAndNothingElseDoes) {
    using Kind = KeyName::Kind;
    const struct {
        const char* text;
        KeyName parts;
    } keys[] = {
        {"A", {Kind::letter, 0}},     {"Z", {Kind::letter, 25}},   {"0", {Kind::digit, 0}},
        {"9", {Kind::digit, 9}},      {"F1", {Kind::function, 0}}, {"F10", {Kind::function, 9}},
        {"F24", {Kind::function, 23}}, {"Enter", {Kind::named, 0}},
        {"Forward", {Kind::named, static_cast<std::uint8_t>(NamedKey::Forward)}},
    };
    for (const auto& k : keys) {
        EXPECT_EQ(key_parts(k.text), k.parts) << k.text;
        EXPECT_EQ(key_text(k.parts), k.text);
    }
    for (int i = 0; i < kNamedKeyCount; ++i) {
        const std::string text(key_name(static_cast<NamedKey>(i)));
        EXPECT_EQ(key_text(key_parts(text).value()), text);
    }
    for (const char* none : {"", "a", "F0", "F25", "F01", "F1x", "AB", "Ctrl", "enter", "+"})
        EXPECT_EQ(key_parts(none), std::nullopt) << none;
}

// The application's menu bar keys: after the page, before the shell's own.
TEST(MenuKeys, AnEnabledBarItemsAcceleratorFiresOnceThePageLeftTheKeyBeforeAnyShortcut) {
    FakePlatform platform;
    AppContext context;
    context.permission = [](std::string_view, const Caller&) -> Result<void> { return {}; };
    Shell shell{std::move(context), AppParts{}, platform};
    WindowConfig config;
    config.label = "main";
    ASSERT_TRUE(shell.create_window(config).ok());
    FakeWindow& window = *platform.opened.at(0);
    const auto call = [&](const std::string& cmd, const std::string& args) {
        testing::Answer answer;
        platform.events->on_call(window, "app://localhost",
                                 CallText::copy_of(R"({"cmd":")" + cmd + R"(","args":)" + args + "}"),
                                 std::make_unique<testing::RecordingResponder>(answer));
        EXPECT_TRUE(answer.ok) << cmd << " " << args << ": " << answer.json;
        return answer.json;
    };
    // Check items, so that each firing shows in the model.
    const auto check = [&](const std::string& accelerator, bool enabled = true) {
        return call("menu.create_item", R"({"kind":"check","text":"x","accelerator":")" + accelerator +
                                            R"(","enabled":)" + (enabled ? "true" : "false") + "}");
    };
    const std::string save = check("Ctrl+S");
    const std::string reload = check("Ctrl+R");  // the shell's reload key
    const std::string off = check("Ctrl+Q", false);
    const std::string inside = check("Ctrl+W");
    const std::string greyed = call("menu.create_item", R"({"kind":"submenu","text":"G","enabled":false,"items":[)" +
                                                             inside + "]}");
    const std::string file =
        call("menu.create_item", R"({"kind":"submenu","text":"F","items":[)" + save + "," + reload + "," + off + "]}");
    const std::string bar = call("menu.create_menu", R"({"items":[)" + file + "," + greyed + "]}");
    const std::string loose = check("Ctrl+L");  // in no menu the window shows
    call("menu.set_window_menu", R"({"rid":)" + bar + "}");
    const auto checked = [&](const std::string& rid) {
        return call("menu.describe", R"({"rid":)" + rid + "}").find(R"("checked":true)") != std::string::npos;
    };
    const auto press = [&](const char* keys) {
        const Accelerator key = parse_accelerator(keys).value();
        platform.events->on_key_down(window, key);
        return platform.events->on_key_left_by_page(window, key);
    };

    // A key the page prevented never comes back as left by it: nothing fires.
    platform.events->on_key_down(window, parse_accelerator("Ctrl+S").value());
    EXPECT_FALSE(checked(save));
    EXPECT_TRUE(press("Ctrl+S"));
    EXPECT_TRUE(checked(save));
    EXPECT_FALSE(press("Ctrl+Shift+S"));  // exactly as pressed
    const int reloads = window.reloads;
    EXPECT_TRUE(press("Ctrl+R"));
    EXPECT_TRUE(checked(reload));
    EXPECT_EQ(window.reloads, reloads);  // the menu's item took it
    for (const char* keys : {"Ctrl+Q", "Ctrl+W", "Ctrl+L"}) EXPECT_FALSE(press(keys)) << keys;
    EXPECT_FALSE(checked(off) || checked(inside) || checked(loose));
    // Without the bar the shell's own key is back.
    call("menu.remove_window_menu", "{}");
    EXPECT_TRUE(press("Ctrl+R"));
    EXPECT_EQ(window.reloads, reloads + 1);
}

// A key press read into the core's key: the active layout's key when it has
// a name, else the same key on the first layout (ctrl+R under a Persian
// layout is ctrl+R), asked only then.
TEST(KeyReading, AKeyWithoutANameIsReadAsTheFirstLayoutHasIt) {
    const KeyName r{KeyName::Kind::letter, 'R' - 'A'};
    const KeyName f5{KeyName::Kind::function, 4};
    struct Case {
        const char* name;
        std::optional<KeyName> active;
        std::optional<KeyName> first_layout;
        Accelerator read;
        int layouts_asked;
    } cases[] = {
        {"a named key", r, f5, {Accelerator::Ctrl, "R"}, 0},
        {"another script's letter", std::nullopt, r, {Accelerator::Ctrl, "R"}, 1},
        {"no name on either layout", std::nullopt, std::nullopt, {Accelerator::Ctrl, ""}, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        int asked = 0;
        const KeyPress press{Accelerator::Ctrl, c.active, [&] {
                                 ++asked;
                                 return c.first_layout;
                             }};
        EXPECT_EQ(read_key_press(press), c.read);
        EXPECT_EQ(asked, c.layouts_asked);
    }
    EXPECT_EQ(read_key_press({Accelerator::Alt | Accelerator::Shift, f5, {}}),
              (Accelerator{Accelerator::Alt | Accelerator::Shift, "F5"}));
}

}  // namespace
}  // namespace webshell
