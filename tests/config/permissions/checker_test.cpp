// Decisions of the checker built on the shell's own tables, for the callers
// the shell meets: the panel, its sister hosts, the fallback page, and the
// near misses that must stay out.
#include <gtest/gtest.h>

#include <string>

#include "config/permissions/permission_tables.h"
#include "webshell/core/permission/checker.h"

namespace {

using webshell::permission::Caller;
using webshell::permission::Checker;
using webshell::permission::Decision;

// Builds the permission checker from the real tables with a fixed local origin, panel host and
// domain, then asks it about callers made of an origin, a window label and a webview label. The
// first three tests share the checker that shell_checker returns; the last two call Checker::build
// themselves, to see which settings it rejects and how a different panel host shifts the matching.
// Two questions are put to it: decide gives the bare decision, while check gives success or an
// error text.
Checker shell_checker() {
    auto checker = Checker::build(kivro::config::permission_tables(), "app://localhost", "panel.kivro.io", "kivro.io");
    EXPECT_TRUE(checker.ok()) << checker.error();
    return std::move(checker).value();
}

// One call and the decision it must get. The `what` text plays no part in the decision; it is
// printed on failure to tell which row broke.
struct Case {
    const char* what;
    const char* command;
    const char* origin;
    const char* window;
    Decision expected;
};

const Case cases[] = {
    {"panel host over https", "tts_speak", "https://panel.kivro.io", "main", Decision::allowed},
    {"panel host, update command", "kivro_update_install", "https://panel.kivro.io", "main", Decision::allowed},
    {"panel host, built-in query", "window.title", "https://panel.kivro.io", "main", Decision::allowed},
    {"panel host over plain http", "tts_speak", "http://panel.kivro.io", "main", Decision::refused},
    {"one label under the domain", "tts_stop", "https://x.kivro.io", "main", Decision::allowed},
    {"two labels under the domain", "tts_stop", "https://a.b.kivro.io", "main", Decision::allowed},
    {"subdomain over plain http", "tts_stop", "http://x.kivro.io", "main", Decision::refused},
    {"bare maker's domain", "tts_stop", "https://kivro.io", "main", Decision::refused},
    {"domain letters without a dot", "tts_stop", "https://evilkivro.io", "main", Decision::refused},
    {"empty label before the domain", "tts_stop", "https://.kivro.io", "main", Decision::refused},
    {"maker's domain as a prefix", "tts_stop", "https://kivro.io.evil.com", "main", Decision::refused},
    {"panel host with a port", "tts_speak", "https://panel.kivro.io:8443", "main", Decision::refused},
    {"subdomain with a port", "tts_speak", "https://x.kivro.io:8443", "main", Decision::refused},
    // Engines leave the default port out, so an explicit one is not what an
    // engine reports: refused like any other malformed origin.
    {"panel host with explicit :443", "tts_speak", "https://panel.kivro.io:443", "main", Decision::refused},
    {"panel host with a trailing dot", "tts_speak", "https://panel.kivro.io.", "main", Decision::refused},
    {"panel host in upper case", "tts_speak", "https://PANEL.kivro.io", "main", Decision::refused},
    {"upper-case scheme", "tts_speak", "HTTPS://panel.kivro.io", "main", Decision::refused},
    {"user info", "tts_speak", "https://evil@panel.kivro.io", "main", Decision::refused},
    {"origin with a path", "tts_speak", "https://panel.kivro.io/", "main", Decision::refused},
    {"local development server", "tts_speak", "http://localhost:5173", "main", Decision::refused},
    {"shell's local origin", "tts_available", "app://localhost", "main", Decision::allowed},
    {"local scheme, other host", "tts_available", "app://evil", "main", Decision::refused},
    {"opaque origin", "tts_speak", "null", "main", Decision::refused},
    {"empty origin", "tts_speak", "", "main", Decision::refused},
    {"other window", "tts_speak", "https://panel.kivro.io", "settings", Decision::refused},
    {"window label with a blank", "tts_speak", "https://panel.kivro.io", "main ", Decision::refused},
    {"window label in another case", "tts_speak", "https://panel.kivro.io", "Main", Decision::refused},
    {"no window label", "tts_speak", "https://panel.kivro.io", "", Decision::refused},
    {"command in capitals", "TTS_STOP", "https://panel.kivro.io", "main", Decision::unknown_command},
    {"command with a trailing blank", "tts_stop ", "https://panel.kivro.io", "main", Decision::unknown_command},
    {"empty command", "", "https://panel.kivro.io", "main", Decision::unknown_command},
    {"retitle a window", "window.set_title", "https://panel.kivro.io", "main", Decision::unknown_command},
    {"resize a window", "window.set_size", "https://panel.kivro.io", "main", Decision::unknown_command},
    {"move a window", "window.set_position", "https://panel.kivro.io", "main", Decision::unknown_command},
    {"close a window", "window.close", "https://panel.kivro.io", "main", Decision::unknown_command},
};

TEST(PermissionChecker, DecidesEachCaller) {
    const Checker checker = shell_checker();
    for (const Case& c : cases) {
        // The webview label must not matter: the grants name no webview.
        const Caller caller{c.origin, c.window, "main"};
        EXPECT_EQ(checker.decide(c.command, caller), c.expected) << c.what;
        // check has to agree with decide: both refused and unknown_command must come out as a
        // failure, and only allowed as success.
        EXPECT_EQ(checker.check(c.command, caller).ok(), c.expected == Decision::allowed) << c.what;
    }
}

TEST(PermissionChecker, EveryListedCommandIsOpenToThePanelAndClosedToOtherWindows) {
    const Checker checker = shell_checker();
    // The commands come from the allow table itself, so a newly granted command is covered here
    // without touching this test.
    for (const auto& entry : kivro::config::permission_tables().allow) {
        // An empty webview label is enough, since the grants don't restrict webviews.
        EXPECT_EQ(checker.decide(entry.command, {"https://panel.kivro.io", "main", ""}), Decision::allowed)
            << entry.command;
        // The webview is labelled "main" while the window is not, which proves that a matching
        // webview label can't stand in for the window label.
        EXPECT_EQ(checker.decide(entry.command, {"https://panel.kivro.io", "popup", "main"}), Decision::refused)
            << entry.command;
    }
}

// The two failures are worded differently: a known command from the wrong caller ends in "for this
// page", an unlisted command does not. The command is repeated exactly as it was sent, capitals
// included.
TEST(PermissionChecker, RefusalTexts) {
    const Checker checker = shell_checker();
    // Only the scheme is wrong here, so the command is found in the table and the refusal comes
    // from the origin.
    const auto refused = checker.check("tts_speak", {"http://panel.kivro.io", "main", ""});
    ASSERT_FALSE(refused.ok());
    EXPECT_EQ(refused.error(), "command tts_speak is not allowed for this page");
    const auto unknown = checker.check("TTS_STOP", {"https://panel.kivro.io", "main", ""});
    ASSERT_FALSE(unknown.ok());
    EXPECT_EQ(unknown.error(), "command TTS_STOP is not allowed");
}

TEST(PermissionChecker, BuildRefusesValuesThatWouldWidenOrBreakTheMatch) {
    const auto& tables = kivro::config::permission_tables();
    struct Bad {
        const char* local;
        const char* host;
        const char* domain;
    };
    const Bad bad[] = {
        {"null", "panel.kivro.io", "kivro.io"},           // would cover every sandboxed frame
        {"", "panel.kivro.io", "kivro.io"},
        {"app://localhost", "", "kivro.io"},
        {"app://localhost", "panel.kivro.io:8443", "kivro.io"},
        {"app://localhost", "Panel.kivro.io", "kivro.io"},
        {"app://localhost", "panel.kivro.io", ""},
        {"app://localhost", "panel.kivro.io", ".kivro.io"},  // "*..kivro.io"
        {"app://localhost", "panel.kivro.io", "*.io"},
    };
    for (const Bad& b : bad) {
        EXPECT_FALSE(Checker::build(tables, b.local, b.host, b.domain).ok())
            << b.local << " " << b.host << " " << b.domain;
    }
}

TEST(PermissionChecker, AnotherPanelHostMovesPatternOneOnly) {
    auto built = Checker::build(kivro::config::permission_tables(), "app://localhost", "editor.example.org", "kivro.io");
    ASSERT_TRUE(built.ok()) << built.error();
    const Checker& checker = built.value();
    EXPECT_EQ(checker.decide("tts_speak", {"https://editor.example.org", "main", ""}), Decision::allowed);
    EXPECT_EQ(checker.decide("tts_speak", {"https://panel.kivro.io", "main", ""}), Decision::allowed);  // pattern 2
    EXPECT_EQ(checker.decide("tts_speak", {"https://x.editor.example.org", "main", ""}), Decision::refused);
}

}  // namespace
