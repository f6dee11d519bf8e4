// The window and web view built-ins against plain-value windows: which
// window a call is about, the physical pixels it answers in, and the JSON.
#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <set>

#include "call_router.h"
#include "fake_window.h"
#include "webshell/core/webview_commands.h"
#include "webshell/core/window_commands.h"

namespace webshell {
namespace {

using testing::Answer;
using testing::FakeWindow;

// Sends window and web view commands as JSON text through a router and compares the JSON text that
// comes back. The fixture owns two plain-value windows, and the directory handed to the built-ins
// looks them up by label when a command runs. A test can therefore change a window, or the set of
// labels with developer tools, between two calls and see the next answer follow.
class WindowCommandsTest : public ::testing::Test {
  protected:
    WindowCommandsTest() {
        auto& main = add("main");
        main.title_text = "تدوینگر";
        // A scale other than 1 makes a forgotten conversion show: the inner origin 10, 20 has to
        // come back as 20, 40.
        main.scale_value = 2;
        main.inner_origin = {10, 20};
        main.frame = {{5, 6}, {650, 430}};
        main.inner = {640, 400};
        main.view = {{0, 0}, {640, 400}};
        // Scale and inner size stay at the fake's defaults here; the tests expect this view
        // unscaled, 300 by 200, and an inner size of 0 by 0.
        auto& tools = add("tools");
        tools.title_text = "Tools";
        tools.view = {{3, 4}, {300, 200}};
        tools.theme_value = Theme::dark;

        WindowDirectory directory{
            [this](const std::string& label) -> NativeWindow* {
                // An unknown label must give null, not throw: the commands turn it into "window
                // not found" or "webview not found".
                auto it = windows.find(label);
                return it == windows.end() ? nullptr : it->second.get();
            },
            [this] {
                std::vector<std::string> labels;
                // The map iterates in label order, so the list cases can expect "main" before
                // "tools" whatever the order of adding.
                for (const auto& [label, w] : windows) labels.push_back(label);
                return labels;
            },
            [this](const std::string& label) { return developer_tools.contains(label); },
        };
        register_window_builtins(open.router, directory);
        register_webview_builtins(open.router, directory);
    }

    FakeWindow& add(const std::string& label) {
        // The window lives behind its own pointer, so the returned reference stays good while more
        // are added. A label added twice keeps its first window, because emplace then inserts
        // nothing.
        return *windows.emplace(label, std::make_unique<FakeWindow>(label)).first->second;
    }
    FakeWindow& window(const std::string& label) { return *windows.at(label); }

    // A caller whose window and web view labels differ, so each fallback
    // shows which of the two it took.
    Answer call(const std::string& cmd, const std::string& args = "{}") {
        // The answer is read as soon as route returns, so this helper suits commands that answer
        // within the call.
        Answer answer;
        // Both strings are pasted in unescaped, so `args` must itself be valid JSON, such as
        // {"label":"tools"}.
        open.router.route(R"({"cmd":")" + cmd + R"(","args":)" + args + "}",
                          Caller{"https://panel.kivro.io", "main", "tools"},
                          std::make_unique<testing::RecordingResponder>(answer));
        return answer;
    }

    std::map<std::string, std::unique_ptr<FakeWindow>> windows;
    std::set<std::string> developer_tools;  // the labels whose developer tools are on
    // Declared last so that it is destroyed first, while the maps its callbacks read still exist.
    testing::OpenRouter open;
};

TEST_F(WindowCommandsTest, TheLabelArgumentElseTheCallersOwnWindowOrView) {
    struct Case {
        const char* cmd;
        const char* args;
        bool ok;
        const char* json;
    };
    // A missing label and an explicit null both mean the caller's own, while a label of the wrong
    // type is an error and does not fall back.
    const Case cases[] = {
        {"window.title", "{}", true, "\"تدوینگر\""},
        {"window.title", R"({"label":null})", true, "\"تدوینگر\""},
        {"window.title", R"({"label":"tools"})", true, "\"Tools\""},
        {"window.theme", "{}", true, "\"light\""},
        {"window.theme", R"({"label":"tools"})", true, "\"dark\""},
        {"window.title", R"({"label":"gone"})", false, "\"window not found\""},
        {"window.title", R"({"label":5})", false,
         "\"invalid args `label` for command `window.title`: invalid type: integer `5`, expected a string\""},
        // A web view command falls back to the caller's view, not its window.
        {"webview.size", "{}", true, R"({"width":300,"height":200})"},
        {"webview.position", "{}", true, R"({"x":3,"y":4})"},
        {"webview.size", R"({"label":"main"})", true, R"({"width":1280,"height":800})"},
        {"webview.size", R"({"label":"gone"})", false, "\"webview not found\""},
        {"window.list", "{}", true, R"(["main","tools"])"},
        {"webview.list", "{}", true,
         R"([{"label":"main","windowLabel":"main"},{"label":"tools","windowLabel":"tools"}])"},
    };
    for (const auto& c : cases) {
        const Answer answer = call(c.cmd, c.args);
        EXPECT_EQ(answer.ok, c.ok) << c.cmd << " " << c.args;
        EXPECT_EQ(answer.json, c.json) << c.cmd << " " << c.args;
    }
}

TEST_F(WindowCommandsTest, GeometryIsInPhysicalPixels) {
    EXPECT_EQ(call("window.scale_factor").json, "2");
    EXPECT_EQ(call("window.inner_position").json, R"({"x":20,"y":40})");
    // The frame is scaled like the inner area: 5, 6 becomes 10, 12, and 650 by 430 becomes 1300 by
    // 860.
    EXPECT_EQ(call("window.outer_position").json, R"({"x":10,"y":12})");
    EXPECT_EQ(call("window.inner_size").json, R"({"width":1280,"height":800})");
    EXPECT_EQ(call("window.outer_size").json, R"({"width":1300,"height":860})");
    EXPECT_EQ(call("window.inner_size", R"({"label":"tools"})").json, R"({"width":0,"height":0})");

    // The cursor is scaled by its own monitor, not by the window.
    EXPECT_EQ(call("window.cursor_position").json, "null");
    // With factor 3 the point 100, 50 becomes 300, 150; the window's own factor of 2 would give
    // 200, 100.
    window("main").cursor_info = CursorInfo{{100, 50}, 3};
    EXPECT_EQ(call("window.cursor_position").json, R"({"x":300,"y":150})");
}

TEST_F(WindowCommandsTest, MonitorsAreScaledEachByItsOwnFactor) {
    const MonitorInfo left{"Left", {{0, 0}, {1920, 1080}}, 1};
    // Origin and size are both multiplied by this monitor's factor: 1920 becomes 3840, and 1280 by
    // 800 becomes 2560 by 1600. The absent name must appear as null.
    const MonitorInfo right{std::nullopt, {{1920, 0}, {1280, 800}}, 2};
    window("main").all_monitors = {left, right};
    window("main").primary = left;
    window("main").current = right;

    const std::string left_json =
        R"({"name":"Left","position":{"x":0,"y":0},"size":{"width":1920,"height":1080},"scaleFactor":1})";
    const std::string right_json =
        R"({"name":null,"position":{"x":3840,"y":0},"size":{"width":2560,"height":1600},"scaleFactor":2})";
    EXPECT_EQ(call("window.primary_monitor").json, left_json);
    EXPECT_EQ(call("window.current_monitor").json, right_json);
    EXPECT_EQ(call("window.current_monitor", R"({"label":"tools"})").json, "null");
    EXPECT_EQ(call("window.available_monitors").json, "[" + left_json + "," + right_json + "]");

    // Points are physical: the right monitor starts at 3840, and 1920..3839
    // lies on neither.
    const std::pair<const char*, std::string> points[] = {
        {R"({"x":0,"y":0})", left_json},
        {R"({"x":1919.5,"y":1079})", left_json},
        {R"({"x":1920,"y":0})", "null"},
        {R"({"x":3839,"y":10})", "null"},
        {R"({"x":3840,"y":0})", right_json},
        {R"({"x":6399,"y":1599})", right_json},
        {R"({"x":6400,"y":0})", "null"},
        {R"({"x":-1,"y":0})", "null"},
    };
    // The far edges are exclusive: 3840 + 2560 = 6400, so x 6399 is on the right monitor and 6400
    // is not. Fractions count too, as 1919.5 is still on the left one.
    for (const auto& [args, expected] : points) {
        EXPECT_EQ(call("window.monitor_from_point", args).json, expected) << args;
    }
    // A missing coordinate is an error that names the key, not a silent 0.
    EXPECT_EQ(call("window.monitor_from_point", R"({"y":0})").json,
              "\"invalid args `x` for command `window.monitor_from_point`: command "
              "window.monitor_from_point missing required key x\"");
}

TEST_F(WindowCommandsTest, FlagsAndTheTwoChanges) {
    window("main").window_flags.focused = true;
    window("main").window_flags.in_taskbar = true;
    EXPECT_EQ(call("window.is_focused").json, "true");
    EXPECT_EQ(call("window.is_in_taskbar").json, "true");
    EXPECT_EQ(call("window.is_fullscreen").json, "false");
    EXPECT_EQ(call("window.is_focused", R"({"label":"tools"})").json, "false");

    EXPECT_EQ(call("window.is_maximized").json, "false");
    // The toggle itself answers null, so its effect is read back through a second command.
    EXPECT_EQ(call("window.toggle_maximize").json, "null");
    EXPECT_EQ(call("window.is_maximized").json, "true");
    EXPECT_FALSE(window("tools").window_flags.maximized);

    // Developer tools of the caller's view ("tools"), only where the core
    // says they are on: the backend is not asked elsewhere.
    const Answer off = call("webview.toggle_devtools");
    EXPECT_FALSE(off.ok);
    EXPECT_EQ(off.json, "\"developer tools are not enabled in this web view\"");
    EXPECT_FALSE(window("tools").devtools_open);
    // No new registration is needed, since the directory consults this set on each call.
    developer_tools.insert("tools");
    EXPECT_EQ(call("webview.toggle_devtools").json, "null");
    EXPECT_TRUE(window("tools").devtools_open);
    EXPECT_FALSE(window("main").devtools_open);
}

}  // namespace
}  // namespace webshell
