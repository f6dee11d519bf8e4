// The window's own decisions around its page: where links and new windows
// go, the failure page's address, retry delays, zoom steps, what one act of
// the user allows and what a download is saved as.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "webshell/core/browsing/download_naming.h"
#include "webshell/core/browsing/gesture_budget.h"
#include "webshell/core/browsing/load_failure.h"
#include "webshell/core/browsing/mail_link.h"
#include "webshell/core/browsing/navigation_policy.h"
#include "webshell/core/browsing/retry_schedule.h"
#include "webshell/core/browsing/zoom_steps.h"

namespace webshell {
namespace {

// Stands in for the application's own list of origins. It compares whole strings, so a host that
// merely starts with a covered name, another scheme or another port is not covered.
const OriginCover kCovered = [](std::string_view origin) {
    return origin == "https://panel.kivro.io" || origin == "app://localhost";
};

// The host is lowercased and the default port 443 dropped, while 8443 stays. A blob address takes
// the origin of the address inside it. Addresses without an origin of their own, and text that
// does not parse, give the word "null", not an empty string.
TEST(EngineOrigin, IsWhatTheEngineSerializesForAFrame) {
    struct Case {
        const char* url;
        const char* origin;
    } cases[] = {
        {"https://panel.kivro.io/app?x#y", "https://panel.kivro.io"},
        {"HTTPS://Panel.Kivro.IO:443/", "https://panel.kivro.io"},
        {"https://panel.kivro.io:8443/", "https://panel.kivro.io:8443"},
        {"app://localhost/failure.html?reason=tls", "app://localhost"},
        {"blob:https://panel.kivro.io/0b1c", "https://panel.kivro.io"},
        {"about:blank", "null"},
        {"data:text/html,x", "null"},
        {"mailto:a@b.c", "null"},
        {"not a url", "null"},
    };
    for (const auto& c : cases) EXPECT_EQ(engine_origin(c.url), c.origin) << c.url;
}

// For a click, the origin is asked first and the scheme decides the rest: web and mail addresses
// go outside, while file and steam are refused. about:blank proceeds although its origin "null" is
// not covered, so it needs a rule of its own. Without a click even a file address proceeds here.
TEST(NavigationPolicy, OnlyAUsersClickOnAnOutsideLinkLeavesTheWindow) {
    struct Case {
        const char* url;
        bool click;
        NavigationRoute route;
    } cases[] = {
        {"https://panel.kivro.io/app/second", true, NavigationRoute::proceed},
        {"https://other.example.test/help", true, NavigationRoute::open_outside},
        {"http://panel.kivro.io/app", true, NavigationRoute::open_outside},  // another scheme is another origin
        {"https://panel.kivro.io.evil.test/", true, NavigationRoute::open_outside},
        {"mailto:support@kivro.io", true, NavigationRoute::open_outside},
        {"blob:https://panel.kivro.io/0b1c", true, NavigationRoute::proceed},
        {"about:blank", true, NavigationRoute::proceed},
        {"app://localhost/index.html", true, NavigationRoute::proceed},
        {"file:///etc/passwd", true, NavigationRoute::refuse},
        {"steam://run/1", true, NavigationRoute::refuse},
        // Redirects and scripts go wherever a sign-in flow takes them.
        {"https://other.example.test/signin", false, NavigationRoute::proceed},
        {"file:///etc/passwd", false, NavigationRoute::proceed},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(route_navigation(kCovered, {c.url, c.click}), c.route) << c.url << " click=" << c.click;
    }
}

// The opener matters as well as the target. A covered page gets a child window for its scripts'
// popups whatever their origin, but its clicks are sorted by target. A page that is not covered
// never gets a child window here, not even for a covered address; all it can do is send a click on
// another outside address to open outside.
TEST(NavigationPolicy, NewWindowsOpenOnlyForCoveredPages) {
    struct Case {
        const char* opener;
        const char* url;
        bool click;
        NewWindowRoute route;
    } cases[] = {
        {"https://panel.kivro.io/app", "https://panel.kivro.io/signin", false, NewWindowRoute::child_window},
        // A sign-in popup by script may show another origin.
        {"https://panel.kivro.io/app", "https://accounts.example.test/", false, NewWindowRoute::child_window},
        {"https://panel.kivro.io/app", "about:blank", false, NewWindowRoute::child_window},
        {"https://panel.kivro.io/app", "https://panel.kivro.io/help", true, NewWindowRoute::child_window},
        {"https://panel.kivro.io/app", "https://other.example.test/help", true, NewWindowRoute::open_outside},
        {"https://panel.kivro.io/app", "file:///etc/passwd", true, NewWindowRoute::refuse},
        {"https://other.example.test/", "https://panel.kivro.io/x", false, NewWindowRoute::refuse},
        {"https://other.example.test/", "https://panel.kivro.io/x", true, NewWindowRoute::refuse},
        {"https://other.example.test/", "https://else.example.test/", true, NewWindowRoute::open_outside},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(route_new_window(kCovered, c.opener, {c.url, c.click}), c.route) << c.opener << " -> " << c.url;
    }
}

// The failed address is encoded as one query value. Left plain, its "&" would start a new
// parameter and its "#" would cut the rest off as a fragment.
TEST(LoadFailure, PageAddressCarriesTheReasonAndTheEncodedAddress) {
    EXPECT_EQ(failure_page_url("app://localhost", "failure.html", LoadFailure::tls,
                               "https://panel.kivro.io/app?standalone=1&a=b#f"),
              "app://localhost/failure.html?reason=tls&address="
              "https%3A%2F%2Fpanel.kivro.io%2Fapp%3Fstandalone%3D1%26a%3Db%23f");
    // A leading slash on the page name does not double the one after the origin, and the reason is
    // spelled with a hyphen where the enumerator has an underscore.
    EXPECT_EQ(failure_page_url("app://localhost", "/failure.html", LoadFailure::server_error, "x"),
              "app://localhost/failure.html?reason=server-error&address=x");
}

// The expected links are rebuilt from decoded parts rather than trimmed: the scheme comes back in
// lower case and the subject stands before the body even when the link had them the other way
// round.
TEST(MailLink, OnlyTheRecipientsAndAPlainSubjectAndBodyAreHandedOn) {
    struct Case {
        const char* link;
        const char* handed;
    };
    // Recipients and fields are encoded differently: "/" and "=" come back plain in a recipient
    // while "?" stays %3F, but a subject has ":" and "@" encoded. Decoding happens once, so %2525
    // becomes %25 and is encoded back to %2525. Line breaks vanish from a subject and survive in a
    // body. Recipients given in a "to" field are dropped, which can leave a bare "mailto:".
    const Case cases[] = {
        {"mailto:a@b.c", "mailto:a@b.c"},
        {"MAILTO:a@b.c,d@e.f", "mailto:a@b.c,d@e.f"},
        {"mailto:a@b.c?attach=/etc/passwd&body=x", "mailto:a@b.c?body=x"},
        {"mailto:a@b.c?subject=Export%20done&body=line%0D%0Anext&cc=x@y.z&bcc=q@r.s",
         "mailto:a@b.c?subject=Export%20done&body=line%0D%0Anext"},
        // Field names in any case, the first of each, and nothing else.
        {"mailto:a@b.c?BODY=one&body=two&Subject=s&ATTACHMENT=/x&to=evil@x.y&in-reply-to=z",
         "mailto:a@b.c?subject=s&body=one"},
        // A subject is one line; a recipient cannot start a field of its own.
        {"mailto:a@b.c?subject=a%0D%0ABcc:%20evil@x.y", "mailto:a@b.c?subject=aBcc%3A%20evil%40x.y"},
        {"mailto:a%3Fattach%3D%2Fetc%2Fpasswd@b.c", "mailto:a%3Fattach=/etc/passwd@b.c"},
        {"mailto:a%2525@b.c", "mailto:a%2525@b.c"},
        {"mailto:?to=a@b.c&attach=/etc/passwd", "mailto:"},
        {"mailto:a@b.c#part", "mailto:a@b.c"},
        {"mailto:%D8%B9%D9%84%DB%8C@b.c?subject=%D8%B3%D9%84%D8%A7%D9%85",
         "mailto:%D8%B9%D9%84%DB%8C@b.c?subject=%D8%B3%D9%84%D8%A7%D9%85"},
    };
    for (const auto& c : cases) {
        // The fallback text makes a link that was wrongly turned down show up as "(none)" in the
        // failure message.
        EXPECT_EQ(plain_mail_link(c.link).value_or("(none)"), c.handed) << c.link;
    }
    // Other schemes give no link at all, as opposed to an empty one. "mailtox:" shows that the
    // scheme must match up to its colon.
    for (const char* other : {"https://a.b/?attach=x", "file:///etc/passwd", "mailtox:a@b.c", "a@b.c"}) {
        EXPECT_EQ(plain_mail_link(other), std::nullopt) << other;
    }
}

TEST(RetrySchedule, DoublesFromOneSecondUpToAMinute) {
    // Attempts count from zero, so the delay is 2 to the power of the attempt: attempt 5 waits 32
    // seconds, and attempt 6 would wait 64 but is held at 60.
    const unsigned expected[] = {1, 2, 4, 8, 16, 32, 60, 60};
    for (unsigned attempt = 0; attempt < 8; ++attempt) {
        EXPECT_EQ(retry_delay(attempt).count(), expected[attempt]) << attempt;
    }
    // A count this large must not reach a plain shift, which is undefined once it is as wide as
    // the type; the cap has to be applied first.
    EXPECT_EQ(retry_delay(4000000000u).count(), 60);
}

TEST(ZoomSteps, StepThroughTheLevelsAndStopAtTheEnds) {
    EXPECT_DOUBLE_EQ(zoom_in(1.0), 1.1);
    EXPECT_DOUBLE_EQ(zoom_out(1.0), 0.9);
    EXPECT_DOUBLE_EQ(zoom_in(1.05), 1.1);  // a level between steps goes to the next one
    EXPECT_DOUBLE_EQ(zoom_out(1.05), 1.0);
    // At the last level either way the same level comes back, so a caller can step again without
    // checking.
    EXPECT_DOUBLE_EQ(zoom_in(3.0), 3.0);
    EXPECT_DOUBLE_EQ(zoom_out(0.3), 0.3);
    // Exact comparison works because 1.25 has an exact binary form.
    EXPECT_EQ(parse_zoom(zoom_text(1.25)), 1.25);
    // Being a number within the ends is not enough: "1.3" lies between 0.3 and 3.0 and is still
    // refused, as is a valid level with text after it.
    for (const char* bad : {"", "1.3", "abc", "1.25x", "-1.00", "100.00"}) EXPECT_FALSE(parse_zoom(bad)) << bad;
}

TEST(GestureBudget, EachActAllowsItsBoundOfEachEffectAndLogsTheFirstRefusalOnce) {
    std::vector<std::string> log;
    // The line is copied into the log, because a string_view need not outlive the call. The log is
    // declared first so that it outlives the budget that writes to it.
    GestureBudget budget({}, [&](std::string_view line) { log.emplace_back(line); });
    // The bounds are read from the budget itself, so changing a default does not break the test.
    const struct {
        GestureEffect effect;
        unsigned bound;
    } effects[] = {{GestureEffect::outside_open, budget.bounds().outside_opens},
                   {GestureEffect::child_window, budget.bounds().child_windows},
                   {GestureEffect::save_chooser, budget.bounds().save_choosers}};
    // Before the user's first act as after each one.
    for (int act = 0; act < 2; ++act) {
        log.clear();
        // Each effect has its own count: using up the outside opens leaves the child windows
        // untouched. The hundred refusals that follow add a single line per effect, in the order
        // of this table.
        for (const auto& [effect, bound] : effects) {
            for (unsigned i = 0; i < bound; ++i) EXPECT_TRUE(budget.admit(effect)) << act << " " << i;
            for (int i = 0; i < 100; ++i) EXPECT_FALSE(budget.admit(effect)) << act;
        }
        EXPECT_EQ(log, (std::vector<std::string>{"an outside address was not opened: one per user action",
                                                 "a new window was refused: one per user action",
                                                 "a download was refused: too many without the user acting"}));
        budget.user_acted();
    }
    // An act in a frame of another site allows nothing, and says so.
    log.clear();
    // The loop ended with a fresh act, so the budget is full here and the refusals below come from
    // spend() alone. They carry a different reason from those of a used-up budget.
    budget.spend();
    EXPECT_FALSE(budget.admit(GestureEffect::child_window));
    EXPECT_FALSE(budget.admit(GestureEffect::save_chooser));
    EXPECT_EQ(log, (std::vector<std::string>{"a new window was refused: the user acted in a frame of another site",
                                             "a download was refused: the user acted in a frame of another site"}));
    // A later act lifts the effect of spend().
    budget.user_acted();
    EXPECT_TRUE(budget.admit(GestureEffect::child_window));

    // A refusal of the caller's is logged once per act too.
    log.clear();
    // Two acts with a hundred refusals each leave two lines, one per act.
    for (int act = 0; act < 2; ++act) {
        for (int i = 0; i < 100; ++i) budget.refuse(GestureEffect::save_chooser, "it comes from elsewhere");
        budget.user_acted();
    }
    EXPECT_EQ(log, std::vector<std::string>(2, "a download was refused: it comes from elsewhere"));
}

std::string repeated(std::string_view text, int times) {
    std::string out;
    for (int i = 0; i < times; ++i) out += text;
    return out;
}

// Separators and control characters turn into "_", then dots and spaces go from the ends.
// "../../etc/passwd" becomes ".._.._etc_passwd" and loses its leading dots, while the inner ones
// stay. A name with nothing left becomes "download". The length limit counts bytes, and a letter
// is never split: 128 two-byte letters are 256 bytes, so 127 letters, or 254 bytes, remain.
TEST(DownloadName, ServerAndPageSuggestionsBecomePlainNamesInTheChosenFolder) {
    struct Case {
        std::string suggested;
        std::string name;
    } cases[] = {
        {"export.mp4", "export.mp4"},
        {"clip final (v2).webm", "clip final (v2).webm"},
        {"\u0641\u06CC\u0644\u0645.mp4", "\u0641\u06CC\u0644\u0645.mp4"},
        {"../../etc/passwd", "_.._etc_passwd"},
        {"/tmp/x", "_tmp_x"},
        {"a\\b.txt", "a_b.txt"},
        {"line\nbreak\t.txt", "line_break_.txt"},
        {".bashrc", "bashrc"},
        {"..", "download"},
        {" . ", "download"},
        {"", "download"},
        {"name. . ", "name"},
        {std::string(300, 'a'), std::string(255, 'a')},
        // 128 two-byte letters: the cut at 255 bytes falls inside the last.
        {repeated("\u06A9", 128), repeated("\u06A9", 127)},
    };
    for (const auto& c : cases) EXPECT_EQ(safe_file_name(c.suggested), c.name) << c.suggested;
}

// Only the last dot counts, so "archive.tar.gz" is numbered before ".gz". A dot at the very start
// does not begin an extension, and a name without one gets the number at its end.
TEST(DownloadName, TheNumberGoesBeforeTheLastExtension) {
    struct Case {
        const char* name;
        const char* numbered;
    } cases[] = {
        {"clip.mp4", "clip (2).mp4"},
        {"archive.tar.gz", "archive.tar (2).gz"},
        {"notes", "notes (2)"},
        {".hidden", ".hidden (2)"},
    };
    for (const auto& c : cases) EXPECT_EQ(numbered_name(c.name, 2), c.numbered) << c.name;
}

}  // namespace
}  // namespace webshell
