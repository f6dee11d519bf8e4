// Tray icons through the commands: ids, a desktop that refuses, changes
// reaching the published icon, and removal. The desktop side is a recorder
// here; the D-Bus side is covered end to end.
#include <gtest/gtest.h>

#include <optional>
#include <vector>

#include "../call_router.h"
#include "webshell/core/menu/menu_commands.h"
#include "webshell/core/tray/tray_commands.h"

namespace webshell {
namespace {

using testing::Answer;

// The desktop's side: takes each icon later, as a bus would, when the test
// lets it answer.
struct Desktop final : TrayHost {
    struct Native final : NativeTray {
        Native(Desktop& d, Published p) : desktop(d), published(std::move(p)) { ++desktop.live; }
        ~Native() override {
            --desktop.live;
            std::erase(desktop.waiting, this);
        }
        void update() override { ++desktop.updates; }
        Desktop& desktop;
        Published published;
    };
    std::unique_ptr<NativeTray> publish(TrayIcon& icon, std::chrono::milliseconds bound, Published published) override {
        call_bound = bound;
        right_to_left.push_back(icon.right_to_left);
        auto native = std::make_unique<Native>(*this, std::move(published));
        waiting.push_back(native.get());
        return native;
    }
    // Every icon asked for so far is taken, or refused when there is no host.
    void answer() {
        while (!waiting.empty()) {
            Native* next = waiting.front();
            waiting.erase(waiting.begin());
            Published published = std::move(next->published);
            if (host)
                published({});
            else
                published(error("no host"));
        }
    }
    bool host = true;
    std::chrono::milliseconds call_bound{};
    std::vector<bool> right_to_left;  // each published icon's menu direction
    int live = 0;
    int updates = 0;
    std::vector<Native*> waiting;
};

// An answer that may come after the call returned.
class LaterResponder final : public Responder {
  public:
    explicit LaterResponder(std::shared_ptr<std::optional<Answer>> answer) : answer_(std::move(answer)) {}
    void respond(bool ok, std::string json) override { *answer_ = Answer{ok, std::move(json)}; }

  private:
    std::shared_ptr<std::optional<Answer>> answer_;
};

struct TrayFixture : ::testing::Test {
    explicit TrayFixture(Language language = Language::english) {
        register_menu_commands(open.router, resources, hub, bus, nullptr);
        register_tray_commands(open.router, resources, registry, hub, bus, &desktop, language);
    }
    // The call's answer so far: none while the desktop has not answered.
    std::shared_ptr<std::optional<Answer>> send(const std::string& cmd, const std::string& args,
                                                const std::string& view = "main") {
        auto answer = std::make_shared<std::optional<Answer>>();
        open.router.route(R"({"cmd":")" + cmd + R"(","args":)" + args + "}",
                          Caller{"https://panel.kivro.io", view, view}, std::make_unique<LaterResponder>(answer));
        return answer;
    }
    // A call with the desktop answering at once.
    Answer call(const std::string& cmd, const std::string& args, const std::string& view = "main") {
        auto answer = send(cmd, args, view);
        desktop.answer();
        return answer->value_or(Answer{false, "no answer"});
    }

    // First, so that the icons the table still holds go before it.
    Desktop desktop;
    testing::OpenRouter open;
    ResourceTable resources;
    std::shared_ptr<TrayRegistry> registry = std::make_shared<TrayRegistry>();
    std::shared_ptr<MenuHub> hub = std::make_shared<MenuHub>();
    std::vector<std::string> events;
    EventBus bus{[this](const std::string&, const std::string&, const std::string& payload) { events.push_back(payload); }};
};

struct PersianTrayFixture : TrayFixture {
    PersianTrayFixture() : TrayFixture(Language::persian) {}
};

// The direction an icon's menu reads in is the interface language's, as the
// core decides it; the backend only draws it.
TEST_F(TrayFixture, AnIconsMenuReadsLeftToRightInAnEnglishInterface) {
    ASSERT_TRUE(call("tray.create", R"({"id":"t"})").ok);
    EXPECT_EQ(desktop.right_to_left, std::vector<bool>{false});
}
TEST_F(PersianTrayFixture, AnIconsMenuReadsRightToLeftInAPersianInterface) {
    ASSERT_TRUE(call("tray.create", R"({"id":"t"})").ok);
    EXPECT_EQ(desktop.right_to_left, std::vector<bool>{true});
}

TEST_F(TrayFixture, IdsAreUniqueAndFoundOnlyByTheirPage) {
    const Answer made = call("tray.create", R"({"id":"kivro-main","icon":"video-x-generic","tooltip":"Kivro"})");
    ASSERT_TRUE(made.ok) << made.json;
    EXPECT_EQ(call("tray.create", R"({"id":"kivro-main"})").json, "\"a tray icon with id kivro-main already exists\"");
    EXPECT_EQ(call("tray.create", R"({"id":"kivro-main"})", "other").json,
              "\"a tray icon with id kivro-main already exists\"");
    EXPECT_EQ(call("tray.create", R"({"id":"a b"})").json,
              "\"tray icon id \\\"a b\\\" is not 1 to 64 letters, digits, '-', '_' or '.'\"");
    EXPECT_EQ(call("tray.find", R"({"id":"kivro-main"})").json, made.json);
    EXPECT_EQ(call("tray.find", R"({"id":"kivro-main"})", "other").json, "null");
    EXPECT_EQ(call("tray.list", "{}").json, R"(["kivro-main"])");
    EXPECT_EQ(call("tray.describe", R"({"rid":)" + made.json + "}").json,
              R"({"rid":)" + made.json + R"(,"id":"kivro-main","icon":{"name":"video-x-generic"},"title":"",)"
              R"("tooltip":"Kivro","menu":null,"visible":true,"attention":false,"clickOpensMenu":false})");
    EXPECT_EQ(desktop.live, 1);
    EXPECT_EQ(desktop.call_bound, kTrayCallBound);  // the core's bound for the desktop's calls
}

TEST_F(TrayFixture, ChangesReachTheDesktopAndRemovalFreesTheId) {
    const Answer menu = call("menu.create_menu", "{}");
    const Answer item = call("menu.create_item", R"({"kind":"item"})");
    const Answer made = call("tray.create", R"({"id":"t"})");
    ASSERT_TRUE(made.ok) << made.json;
    const std::string rid = R"({"rid":)" + made.json;
    for (const auto& [cmd, args] : std::vector<std::pair<std::string, std::string>>{
             {"tray.set_tooltip", rid + R"(,"tooltip":"Two"})"},
             {"tray.set_title", rid + R"(,"title":"Kivro"})"},
             {"tray.set_menu", rid + R"(,"menu":)" + menu.json + "}"},
             {"tray.set_visible", rid + R"(,"visible":false})"},
             {"tray.set_attention", rid + R"(,"attention":true})"},
             {"tray.set_click_opens_menu", rid + R"(,"opensMenu":true})"},
             {"tray.set_icon", rid + "}"}}) {
        const Answer a = call(cmd, args);
        EXPECT_TRUE(a.ok) << cmd << ": " << a.json;
    }
    EXPECT_EQ(desktop.updates, 7);
    EXPECT_EQ(call("tray.set_menu", rid + R"(,"menu":)" + item.json + "}").json,
              "\"menu item " + item.json + " is not a menu\"");
    EXPECT_EQ(call("tray.set_title", rid + "}").json,
              "\"invalid args `title` for command `tray.set_title`: command tray.set_title missing required key title\"");
    EXPECT_EQ(call("tray.describe", R"({"rid":)" + menu.json + "}").json,
              "\"resource " + menu.json + " is not a tray icon\"");

    // A click reaches the page only while the icon is published.
    bus.listen("main", kTrayActivatedEvent, 1);
    auto icon = resources.get<TrayIcon>("main", static_cast<ResourceId>(std::stoul(made.json))).value();
    icon->activated(TrayClick::primary, 5, 7);
    icon->activated(TrayClick::context, 0, 0);
    EXPECT_EQ(events, (std::vector<std::string>{R"({"id":"t","rid":)" + made.json + R"(,"action":"primary","x":5,"y":7})",
                                                R"({"id":"t","rid":)" + made.json + R"(,"action":"context","x":0,"y":0})"}));
    ASSERT_TRUE(call("tray.remove", rid + "}").ok);
    icon->activated(TrayClick::primary, 5, 7);
    EXPECT_EQ(events.size(), 2u);
    EXPECT_EQ(desktop.live, 0);
    EXPECT_EQ(call("tray.set_title", rid + R"(,"title":"x"})").json, "\"resource " + made.json + " does not exist\"");
    EXPECT_TRUE(call("tray.create", R"({"id":"t"})").ok);  // the id is free again
    resources.forget("main");
    EXPECT_EQ(desktop.live, 0);
    EXPECT_EQ(call("tray.list", "{}").json, "[]");
}

TEST_F(TrayFixture, WithoutAHostCreationFailsAndLeavesNothing) {
    desktop.host = false;
    EXPECT_EQ(call("tray.create", R"({"id":"t"})").json, "\"no host\"");
    EXPECT_EQ(resources.size("main"), 0u);
    EXPECT_EQ(desktop.live, 0);
    EXPECT_EQ(call("tray.list", "{}").json, "[]");
    desktop.host = true;
    EXPECT_TRUE(call("tray.create", R"({"id":"t"})").ok);
}

// The desktop answers later: the page's promise waits for it, the id is
// taken meanwhile, and a new document drops the icon with the wait.
TEST_F(TrayFixture, CreationAnswersWhenTheDesktopHasAnswered) {
    const auto first = send("tray.create", R"({"id":"t","tooltip":"Kivro"})");
    EXPECT_FALSE(first->has_value());
    const auto second = send("tray.create", R"({"id":"t"})", "other");
    ASSERT_TRUE(second->has_value());
    EXPECT_EQ((*second)->json, "\"a tray icon with id t already exists\"");
    EXPECT_EQ(send("tray.list", "{}")->value().json, R"(["t"])");
    ASSERT_EQ(desktop.waiting.size(), 1u);
    desktop.answer();
    ASSERT_TRUE(first->has_value());
    EXPECT_TRUE((*first)->ok) << (*first)->json;
    EXPECT_EQ(call("tray.find", R"({"id":"t"})").json, (*first)->json);

    const auto dropped = send("tray.create", R"({"id":"u"})");
    EXPECT_EQ(desktop.live, 2);
    resources.forget("main");  // a new document before the desktop answered
    EXPECT_EQ(desktop.live, 0);
    EXPECT_TRUE(desktop.waiting.empty());
    ASSERT_TRUE(dropped->has_value());
    EXPECT_EQ(std::pair((*dropped)->ok, (*dropped)->json),
              std::pair(false, std::string("\"command tray.create gave no answer\"")));
    EXPECT_TRUE(call("tray.create", R"({"id":"u"})").ok);  // the id is free again
}

}  // namespace
}  // namespace webshell
