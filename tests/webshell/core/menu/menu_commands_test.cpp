// Menus as pages build them through the commands: the tree, its limits, the
// handles' lifetime and the click events. The display is a recorder; the
// GTK drawing is covered end to end.
#include <gtest/gtest.h>

#include <map>
#include <tuple>

#include "../call_router.h"
#include "../fake_window.h"
#include "webshell/core/json_text.h"
#include "webshell/core/menu/accelerator.h"
#include "webshell/core/menu/menu_commands.h"

namespace webshell {
namespace {

using testing::Answer;

// Sends menu commands as JSON through a router and checks the answers, the node tree behind them,
// what a window is given to show and the click events. Creating a menu or item answers with its
// resource id, which the tests splice into later requests, so children are made before the parent
// that lists them. The fixture joins the resource table, hub, window menus and event bus around
// one fake window called main. Drawn menus merely hold their model, and events are appended to a
// list, so both can be inspected afterwards. Accelerator parsing is tested directly, without the
// fixture.
struct Event {
    std::string view, name, payload;
};

// What a backend would draw: the menu of the model it was made for.
struct DrawnMenu final : NativeMenu {
    explicit DrawnMenu(std::shared_ptr<MenuNode> m) : model(std::move(m)) {}
    // A shared reference: the model lives at least as long as the drawn menu, which is why the
    // lifetime tests look at both.
    std::shared_ptr<MenuNode> model;
};

// The unchecked cast holds because the fixture's factory makes nothing but DrawnMenu. No menu
// gives null.
std::shared_ptr<MenuNode> model_of(const std::shared_ptr<NativeMenu>& menu) {
    return menu ? static_cast<const DrawnMenu&>(*menu).model : nullptr;
}

struct MenuFixture : ::testing::Test {
    MenuFixture() {
        // The view starts 24 units below the window's top and the scale is 2; the popup test works
        // out its expected pixel position from these.
        window.view = Rect{{0, 24}, {800, 576}};  // below a bar
        window.scale_value = 2;
        menus.window_opened("main");
        register_menu_commands(open.router, resources, hub, bus, &menus);
        hub->watch([this] { ++changes; });
    }
    Answer call(const std::string& cmd, const std::string& args, const std::string& view = "main") {
        return open.call(cmd, args, view);
    }
    // Returns the answer as it stands, a bare number in text, so callers can put it into JSON
    // without quotes. A failed command is reported here with its arguments, but the test goes on.
    std::string make(const std::string& args, const std::string& cmd = "menu.create_item") {
        Answer a = call(cmd, args);
        EXPECT_TRUE(a.ok) << cmd << " " << args << ": " << a.json;
        return a.json;
    }
    // Looks the id up among the resources of view main, so it finds the node itself rather than
    // what a command tells about it.
    std::shared_ptr<MenuNode> node(const std::string& rid) {
        return menu_node(resources, "main", std::stoull(rid)).value();
    }

    testing::FakeWindow window{"main"};
    // Declared ahead of menus, which takes this pointer in its initialiser; members are built in
    // declaration order, so the other way round it would be read before it exists.
    std::shared_ptr<MenuHub> hub = std::make_shared<MenuHub>();
    // Knows one window, main. Any other label gives null, which the refusal test sees as "window
    // not found".
    WindowMenus menus{WindowDirectory{[this](const std::string& label) -> NativeWindow* {
                                          return label == "main" ? &window : nullptr;
                                      },
                                      [] { return std::vector<std::string>{"main"}; },
                                      {}},
                      [](std::shared_ptr<MenuNode> menu) { return std::make_shared<DrawnMenu>(std::move(menu)); },
                      hub};
    testing::OpenRouter open;
    ResourceTable resources;
    std::vector<Event> events;
    EventBus bus{[this](const std::string& view, const std::string& name, const std::string& payload) {
        events.push_back({view, name, payload});
    }};
    int changes = 0;
};

TEST(Accelerator, ParsesModifiersAndKeysAndNamesWhatIsWrong) {
    // Input and canonical form. Letter case does not matter, control is accepted for Ctrl, and
    // modifiers are written as Ctrl, Shift, Alt, Super whatever the order typed: "shift+control+s"
    // becomes "Ctrl+Shift+S".
    const std::vector<std::pair<std::string, std::string>> good{
        {"Ctrl+S", "Ctrl+S"},           {"shift+control+s", "Ctrl+Shift+S"}, {"Alt+F4", "Alt+F4"},
        {"Delete", "Delete"},           {"Super+pageup", "Super+PageUp"},    {"Ctrl+Plus", "Ctrl+Plus"},
        {"Ctrl+Alt+Shift+Super+9", "Ctrl+Shift+Alt+Super+9"},               {"F24", "F24"},
    };
    for (const auto& [text, canonical] : good) {
        auto parsed = parse_accelerator(text);
        ASSERT_TRUE(parsed) << text << ": " << parsed.error();
        EXPECT_EQ(accelerator_text(parsed.value()), canonical);
    }
    // The last part is the key and those before it are modifiers. So "S+Ctrl" fails on S as an
    // unknown modifier, "Ctrl+Shift" has no key, and "Ctrl++" splits into empty parts, which is
    // why the plus key is written Plus.
    const std::vector<std::pair<std::string, std::string>> bad{
        {"", "it is empty"},
        {"Ctrl+", "a part is empty (write the key + as Plus)"},
        {"Ctrl++", "a part is empty (write the key + as Plus)"},
        {"Ctrl+Shift", "it has no key after the modifiers"},
        {"Hyper+S", "unknown modifier Hyper"},
        {"Ctrl+Ctrl+S", "the modifier Ctrl appears twice"},
        {"Ctrl+F25", "unknown key F25"},
        {"Ctrl+F0", "unknown key F0"},
        {"Ctrl+é", "unknown key é"},
        {"S+Ctrl", "unknown modifier S"},
    };
    for (const auto& [text, reason] : bad) {
        auto parsed = parse_accelerator(text);
        ASSERT_FALSE(parsed) << text;
        // The message quotes the text as it was typed, not a canonical form.
        EXPECT_EQ(parsed.error(), "cannot parse the accelerator \"" + text + "\": " + reason);
    }
}

TEST_F(MenuFixture, BuildsATreeAndReadsItBack) {
    const auto save = make(R"({"kind":"item","id":"save","text":"_Save","accelerator":"ctrl+s","icon":"document-save"})");
    const auto wrap = make(R"({"kind":"check","id":"wrap","text":"Wrap","checked":true})");
    const auto line = make(R"({"kind":"separator"})");
    const auto file = make(R"({"kind":"submenu","id":"file","text":"_File","items":[)" + save + "," + line + "]}");
    const auto bar = make(R"({"items":[)" + file + "]}", "menu.create_menu");
    // Position 1 is between the two existing items, so the order becomes save, wrap, separator.
    ASSERT_TRUE(call("menu.insert", R"({"menu":)" + file + R"(,"item":)" + wrap + R"(,"position":1})").ok);

    // The accelerator given as "ctrl+s" is read back in canonical form, and the icon name comes
    // back wrapped in an object.
    EXPECT_EQ(call("menu.describe", R"({"rid":)" + save + "}").json,
              R"({"rid":)" + save + R"(,"kind":"item","id":"save","text":"_Save","icon":{"name":"document-save"},)"
              R"("accelerator":"Ctrl+S","enabled":true,"checked":false,"items":[]})");
    EXPECT_EQ(call("menu.items", R"({"rid":)" + file + "}").json, "[" + save + "," + wrap + "," + line + "]");
    // The search goes down into submenus: wrap is in file, which is in bar. An id that is not
    // there answers null rather than an error.
    EXPECT_EQ(call("menu.find", R"({"rid":)" + bar + R"(,"id":"wrap"})").json, wrap);
    EXPECT_EQ(call("menu.find", R"({"rid":)" + bar + R"(,"id":"nothing"})").json, "null");
    // Answers with the id of the item taken out. Its handle stays open, so the same item can be
    // prepended again on the next line.
    EXPECT_EQ(call("menu.remove_at", R"({"menu":)" + file + R"(,"position":0})").json, save);
    ASSERT_TRUE(call("menu.prepend", R"({"menu":)" + file + R"(,"item":)" + save + "}").ok);
    ASSERT_TRUE(call("menu.update", R"({"rid":)" + save + R"(,"text":"Save _As","enabled":false,"accelerator":"F12"})").ok);
    ASSERT_TRUE(call("menu.set_accelerator", R"({"rid":)" + wrap + "}").ok);  // none
    auto s = node(save);
    EXPECT_EQ(std::tuple(s->text(), s->enabled(), accelerator_text(*s->accelerator())),
              std::tuple(std::string("Save _As"), false, std::string("F12")));
    EXPECT_FALSE(node(wrap)->accelerator());
    ASSERT_TRUE(call("menu.set_window_menu", R"({"rid":)" + bar + "}").ok);
    EXPECT_EQ(call("menu.window_menu", "{}").json, bar);
    EXPECT_GT(changes, 0);
}

TEST_F(MenuFixture, RefusesWhatCannotBe) {
    const auto menu = make("{}", "menu.create_menu");
    const auto sub = make(R"({"kind":"submenu","text":"Sub"})");
    // Inner already holds sub, so putting inner into sub would close a loop one level down, next
    // to the direct case of sub into itself.
    const auto inner = make(R"({"kind":"submenu","text":"Inner","items":[)" + sub + "]}");
    const auto item = make(R"({"kind":"item","text":"Plain"})");
    ASSERT_TRUE(call("menu.append", R"({"menu":)" + menu + R"(,"item":)" + item + "}").ok);
    // A live resource of another type, a single pixel of four bytes, for the requests that need an
    // id that exists but is no menu.
    const auto image = std::to_string(resources.add("main", std::make_shared<Image>(std::vector<std::uint8_t>(4), 1, 1)));
    // A command, its arguments and the exact error text. The menu holds one item, so inserting is
    // possible at 0 or 1, and 2 is the first position refused. 18446744073709551615 is the largest
    // 64-bit unsigned value: a bounds check that added one to it would wrap to 0 and let it
    // through.
    const std::vector<std::pair<std::pair<std::string, std::string>, std::string>> cases{
        {{"menu.append", R"({"menu":)" + sub + R"(,"item":)" + sub + "}"}, "menu " + sub + " cannot be put inside itself"},
        {{"menu.append", R"({"menu":)" + sub + R"(,"item":)" + inner + "}"}, "menu " + sub + " cannot be put inside itself"},
        {{"menu.append", R"({"menu":)" + menu + R"(,"item":)" + item + "}"}, "menu item " + item + " is already in menu " + menu},
        {{"menu.append", R"({"menu":)" + item + R"(,"item":)" + sub + "}"}, "menu item " + item + " cannot hold items"},
        {{"menu.append", R"({"menu":)" + sub + R"(,"item":)" + menu + "}"},
         "menu " + menu + " is a menu, not an item: use a submenu to nest menus"},
        {{"menu.insert", R"({"menu":)" + menu + R"(,"item":)" + sub + R"(,"position":2})"},
         "position 2 is past the end of menu " + menu + " (1 items)"},
        {{"menu.remove_at", R"({"menu":)" + menu + R"(,"position":18446744073709551615})"},
         "position 18446744073709551615 is past the end of menu " + menu + " (1 items)"},
        {{"menu.remove", R"({"menu":)" + menu + R"(,"item":)" + sub + "}"}, "menu item " + sub + " is not in menu " + menu},
        {{"menu.describe", R"({"rid":999})"}, "resource 999 does not exist"},
        {{"menu.describe", R"({"rid":)" + image + "}"}, "resource " + image + " is not a menu or menu item"},
        {{"menu.create_item", R"({"kind":"radio"})"}, "unknown menu item kind \"radio\": item, check, separator or submenu expected"},
        {{"menu.create_item", R"({"kind":"item","accelerator":"Ctrl+Hyper"})"},
         "cannot parse the accelerator \"Ctrl+Hyper\": unknown key Hyper"},
        {{"menu.create_item", R"({"kind":"separator","text":"x"})"}, "a separator has no text, icon or accelerator"},
        {{"menu.create_item", R"({"kind":"item","items":[]})"}, "only a submenu holds items"},
        {{"menu.create_item", R"({"kind":"item","icon":"a b"})"}, "icon name \"a b\" is not a themed icon name"},
        {{"menu.create_item", R"({"kind":"item","icon":"x","image":)" + image + "}"}, "give an icon name or an image, not both"},
        {{"menu.set_checked", R"({"rid":)" + item + R"(,"checked":true})"}, "only a check item has a check mark"},
        {{"menu.set_text", R"({"rid":)" + item + "}"},
         "invalid args `text` for command `menu.set_text`: command menu.set_text missing required key text"},
        {{"menu.set_text", R"({"rid":)" + item + R"(,"text":")" + std::string(1025, 'x') + "\"}"},
         "menu text is longer than 1024 bytes"},
        {{"menu.set_enabled", R"({"rid":)" + item + R"(,"enabled":1})"},
         "invalid args `enabled` for command `menu.set_enabled`: invalid type: integer `1`, expected a boolean"},
        {{"menu.set_window_menu", R"({"rid":)" + sub + "}"}, "menu item " + sub + " is not a menu"},
        {{"menu.set_window_menu", R"({"rid":)" + menu + R"(,"label":"settings"})"}, "window not found"},
        {{"menu.popup", R"({"rid":)" + menu + R"(,"x":3})"}, "give both x and y, or neither"},
        {{"menu.popup", R"({"rid":)" + menu + R"(,"x":1e300,"y":0})"},
         "the point is too far from the view to show a menu there"},
        {{"menu.popup", R"({"rid":)" + item + "}"}, "menu item " + item + " is not a menu"},
        {{"menu.set_app_menu", R"({"rid":)" + sub + "}"}, "menu item " + sub + " is not a menu"},
        {{"menu.set_accelerator", R"({"rid":)" + menu + R"(,"accelerator":"F1"})"},
         "a menu has no text, icon or accelerator"},
        {{"menu.create_menu", R"({"items":[)" + menu + "]}"},
         "menu " + menu + " is a menu, not an item: use a submenu to nest menus"},
        {{"menu.create_menu", R"({"items":[-1]})"},
         "invalid args `items` for command `menu.create_menu`: invalid value: integer `-1`, expected a non-negative integer"},
    };
    for (const auto& [request, text] : cases) {
        Answer a = call(request.first, request.second);
        EXPECT_FALSE(a.ok) << request.first << " " << request.second;
        // Errors are answered as JSON strings, so the expected text is quoted the same way.
        EXPECT_EQ(a.json, json::quote(text)) << request.first << " " << request.second;
    }
    // None of the refused requests may have changed the menu; it still holds its one item.
    EXPECT_EQ(call("menu.items", R"({"rid":)" + menu + "}").json, "[" + item + "]");
    // Sixteen levels and no more.
    std::string deepest = make(R"({"kind":"submenu"})");
    // Deepest already counts as one level, so the loop starts at 2 and adds 14 more, giving 15
    // nested submenus for a limit of 16.
    for (std::size_t level = 2; level < kMaxMenuDepth; ++level)
        deepest = make(R"({"kind":"submenu","items":[)" + deepest + "]}");
    // The menu itself is a level: 1 + 15 = 16, just allowed.
    EXPECT_TRUE(call("menu.append", R"({"menu":)" + make("{}", "menu.create_menu") + R"(,"item":)" + deepest + "}").ok);
    const auto top = make(R"({"kind":"submenu"})");
    // Puts top at level 2, so adding the 15 levels under it would reach 17. The limit has to count
    // what lies above the target as well as what is below the new item.
    make(R"({"items":[)" + top + "]}", "menu.create_menu");
    EXPECT_EQ(call("menu.append", R"({"menu":)" + top + R"(,"item":)" + deepest + "}").json,
              "\"menus nest at most 16 deep\"");
}

TEST_F(MenuFixture, ClosingAHandleTakesTheItemOutOfEveryMenu) {
    // The same item goes into a, into sub and directly into b, and sub is in b too, so closing it
    // has to reach several parents.
    const auto item = make(R"({"kind":"item","text":"Shared"})");
    const auto a = make(R"({"items":[)" + item + "]}", "menu.create_menu");
    const auto sub = make(R"({"kind":"submenu","items":[)" + item + "]}");
    const auto b = make(R"({"items":[)" + sub + "," + item + "]}", "menu.create_menu");
    // The shared pointer that node returns is gone at the end of this statement, so the test
    // itself does not keep the item alive.
    std::weak_ptr<MenuNode> weak = node(item);
    ASSERT_TRUE(resources.close("main", static_cast<ResourceId>(std::stoul(item))));
    // Expires once the table and the three parents have let go; one list still holding the item
    // would fail this.
    EXPECT_TRUE(weak.expired());  // nothing leaks a reference
    EXPECT_EQ(call("menu.items", R"({"rid":)" + a + "}").json, "[]");
    EXPECT_EQ(call("menu.items", R"({"rid":)" + sub + "}").json, "[]");
    EXPECT_EQ(call("menu.items", R"({"rid":)" + b + "}").json, "[" + sub + "]");
    EXPECT_EQ(call("menu.set_text", R"({"rid":)" + item + R"(,"text":"x"})").json,
              "\"resource " + item + " does not exist\"");

    // A bar whose menu is closed leaves its window, and nothing holds on to it.
    ASSERT_TRUE(call("menu.set_window_menu", R"({"rid":)" + b + "}").ok);
    // Taken from what the window shows, not from the table, so it follows the model through the
    // drawn menu's own reference.
    std::weak_ptr<MenuNode> bar = model_of(window.bar);
    EXPECT_EQ(bar.lock(), node(b));
    // Drops the view's resources in one go. The window's bar must be cleared with them, because
    // the drawn menu would otherwise keep the model alive.
    resources.forget("main");  // a new document
    EXPECT_EQ(window.bar, nullptr);
    EXPECT_TRUE(bar.expired());
    // The window's record of its menu is cleared too, and the command answers null instead of
    // failing on a closed id.
    EXPECT_EQ(call("menu.window_menu", "{}").json, "null");
}

TEST_F(MenuFixture, OnlyItemsSendClicksAndACheckItemFlipsBeforeThePageHears) {
    const auto check = make(R"({"kind":"check","id":"wrap"})");
    const auto plain = make(R"({"kind":"item"})");
    const auto off = make(R"({"kind":"item","id":"off","enabled":false})");
    const auto line = make(R"({"kind":"separator"})");
    const auto sub = make(R"({"kind":"submenu","id":"more","items":[)" + plain + "]}");
    const auto menu = make(R"({"items":[)" + sub + "]}", "menu.create_menu");
    // Subscribes the page before the clicks, so that the events sent for them reach the recorder.
    bus.listen("main", kMenuActivatedEvent, 1);
    // The item was made unchecked and its payload says checked is true: the flip comes first, so
    // the page is told the new state.
    node(check)->activate(MenuSource::menubar);
    node(plain)->activate(MenuSource::popup);
    // Neither a disabled item, a separator, a submenu's row nor a menu sends anything.
    for (const auto& quiet : {off, line, sub, menu}) node(quiet)->activate(MenuSource::tray);
    ASSERT_EQ(events.size(), 2u);
    EXPECT_EQ(events[0].payload, R"({"id":"wrap","rid":)" + check + R"(,"checked":true,"source":"menubar"})");
    // An item made without an id sends null for it and is recognised by its rid. Checked is null,
    // not false, because a plain item has no check mark.
    EXPECT_EQ(events[1].payload, R"({"id":null,"rid":)" + plain + R"(,"checked":null,"source":"popup"})");
    EXPECT_TRUE(node(check)->checked());
}

TEST_F(MenuFixture, TenThousandItemsWork) {
    const auto menu = make("{}", "menu.create_menu");
    // Every item takes two commands, one to create it and one to append it, so the full path is
    // run 20000 times.
    for (int i = 0; i < 10000; ++i) {
        const auto item = make(R"({"kind":"item","text":"Item )" + std::to_string(i) + "\"}");
        ASSERT_TRUE(call("menu.append", R"({"menu":)" + menu + R"(,"item":)" + item + "}").ok);
    }
    EXPECT_EQ(node(menu)->items().size(), 10000u);
    ASSERT_TRUE(call("menu.popup", R"({"rid":)" + menu + R"(,"x":10,"y":20.5})").ok);
    ASSERT_TRUE(call("menu.popup", R"({"rid":)" + menu + "}").ok);
    // The view's point, from the window's corner, in physical pixels.
    ASSERT_EQ(window.popups.size(), 2u);
    EXPECT_EQ(model_of(window.popups[0].first), node(menu));
    // The view's offset is added before scaling: x is (10 + 0) * 2 = 20 and y is (20.5 + 24) * 2 =
    // 89. The half unit survives because rounding comes after the scale.
    EXPECT_EQ(std::pair(window.popups[0].second->x, window.popups[0].second->y), std::pair(20, 89));
    EXPECT_FALSE(window.popups[1].second);  // at the pointer
    // Closes the menu and its 10000 items together; the table must end up empty for the view. The
    // recorded popups hold models of their own, so they are cleared separately.
    resources.forget("main");
    window.popups.clear();
    EXPECT_EQ(resources.size("main"), 0u);
}

}  // namespace
}  // namespace webshell
