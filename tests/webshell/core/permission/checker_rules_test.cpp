// Rules of the checker that the shell's own tables do not exercise: deny
// entries, webview patterns, and tables the checker must refuse to use. The
// tables here are small hand-made ones.
#include <gtest/gtest.h>

#include <string_view>

#include "webshell/core/permission/checker.h"

namespace {

using namespace std::string_view_literals;
using webshell::permission::Caller;
using webshell::permission::Checker;
using webshell::permission::Decision;
using webshell::permission::Entry;
using webshell::permission::Grant;
using webshell::permission::GrantContext;
using webshell::permission::Tables;

// Builds permission checkers from small constant tables and compares their decisions for a command
// and a caller, given as origin, window and webview. Entries refer to grants, and grants refer to
// URL patterns by index, so the arrays are declared from the bottom up. The helper build() fills
// in a fixed host and domain and unwraps the result; the last test calls Checker::build itself
// because it expects failure.
constexpr std::string_view main_window[] = {"main"sv};
constexpr std::string_view tool_webview[] = {"tool"sv};
// Grants name these by position, 0 for the panel's host and 1 for subdomains of the maker's
// domain, so changing the order changes what the grants below mean.
constexpr std::string_view patterns[] = {"https://${PANEL_HOST}"sv, "https://*.${MAKER_DOMAIN}"sv};

constexpr Grant any_covered[] = {
    {GrantContext::local, 0, main_window, {}},
    {GrantContext::remote, 0, main_window, {}},
    {GrantContext::remote, 1, main_window, {}},
};
constexpr Grant panel_only[] = {{GrantContext::remote, 0, main_window, {}}};
// No window is listed here, just a webview, which is what lets the grant apply in a window of any
// name.
constexpr Grant tool_webview_only[] = {{GrantContext::remote, 1, {}, tool_webview}};

constexpr Entry allow[] = {
    {"speak"sv, any_covered},
    {"probe"sv, tool_webview_only},
    {"update"sv, any_covered},
};
constexpr Entry deny[] = {{"update"sv, panel_only}};

Checker build(const Tables& tables) {
    auto checker = Checker::build(tables, "app://localhost", "panel.kivro.io", "kivro.io");
    // EXPECT rather than ASSERT, because ASSERT can be used only in functions returning void. The
    // error is printed before value() is taken.
    EXPECT_TRUE(checker.ok()) << checker.error();
    return std::move(checker).value();
}

TEST(PermissionRules, DenyWinsOverAllowForTheCallersItCovers) {
    const Checker checker = build({{}, {}, patterns, allow, deny});
    // "update" is in both tables. The deny entry covers pattern 0, so the panel is refused, while
    // the subdomain and the local page still pass through the allow entry.
    EXPECT_EQ(checker.decide("update", {"https://panel.kivro.io", "main", ""}), Decision::refused);
    EXPECT_EQ(checker.decide("update", {"https://x.kivro.io", "main", ""}), Decision::allowed);
    EXPECT_EQ(checker.decide("update", {"app://localhost", "main", ""}), Decision::allowed);
    EXPECT_EQ(checker.decide("speak", {"https://panel.kivro.io", "main", ""}), Decision::allowed);
}

TEST(PermissionRules, AWebviewPatternCoversAnyWindow) {
    const Checker checker = build({{}, {}, patterns, allow, {}});
    // The window "other" is in no grant, so the webview "tool" alone decides. The next two callers
    // each miss one condition: the wrong webview, then a local page against a remote grant.
    EXPECT_EQ(checker.decide("probe", {"https://x.kivro.io", "other", "tool"}), Decision::allowed);
    EXPECT_EQ(checker.decide("probe", {"https://x.kivro.io", "main", "main"}), Decision::refused);
    EXPECT_EQ(checker.decide("probe", {"app://localhost", "other", "tool"}), Decision::refused);
}

TEST(PermissionRules, BuildRefusesTablesItCannotTrust) {
    // There are two patterns, so the valid indexes are 0 and 1, and 2 is the first one past the
    // end.
    static constexpr Grant past_the_end[] = {{GrantContext::remote, 2, main_window, {}}};
    static constexpr Entry dangling[] = {{"speak"sv, past_the_end}};
    static constexpr Entry twice[] = {{"speak"sv, any_covered}, {"speak"sv, panel_only}};
    // The tables below keep two patterns each, so that index 1 in the grants stays valid and the
    // bad pattern is the one reason to refuse.
    static constexpr std::string_view unknown_placeholder[] = {"https://${PANEL_HOST}"sv, "https://*.${DOMAIN}"sv};
    static constexpr std::string_view with_port[] = {"https://${PANEL_HOST}:8443"sv, "https://*.${MAKER_DOMAIN}"sv};
    static constexpr std::string_view with_path[] = {"https://${PANEL_HOST}/app"sv, "https://*.${MAKER_DOMAIN}"sv};
    const struct {
        const char* what;
        Tables tables;
    } bad[] = {
        {"grant refers to a missing pattern", {{}, {}, patterns, dangling, {}}},
        {"command listed twice", {{}, {}, patterns, twice, {}}},
        {"unknown placeholder", {{}, {}, unknown_placeholder, allow, {}}},
        {"pattern with a port", {{}, {}, with_port, allow, {}}},
        {"pattern with a path", {{}, {}, with_path, allow, {}}},
    };
    for (const auto& b : bad) {
        EXPECT_FALSE(Checker::build(b.tables, "app://localhost", "panel.kivro.io", "kivro.io").ok()) << b.what;
    }
}

}  // namespace
