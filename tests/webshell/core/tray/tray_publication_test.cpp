// When the desktop can show a tray icon: the facts a status-notifier backend
// reports at each step, and what the page's tray.create hears, once.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "webshell/core/text/user_texts.h"
#include "webshell/core/tray/tray_publication.h"

namespace webshell {
namespace {

// What the page heard: "" for a published icon, else the error.
struct Heard {
    std::vector<std::string> outcomes;
    // The callback keeps a pointer to this Heard, so the object must stay in place while the
    // callback can still run; each test declares it before the publication, which is then
    // destroyed first. Every report appends an entry, so a second one would show as a longer
    // vector.
    TrayHost::Published published() {
        return [this](Result<void> outcome) { outcomes.push_back(outcome ? "" : outcome.error()); };
    }
};

const std::string kNoHost(desktop_texts::kNoTrayHost);

TEST(TrayPublication, TheWatchersAnswerAboutAHostDecidesWhetherAnIconCanBeShown) {
    struct Case {
        const char* what;
        TrayHostAnswer answer;
        // A fault outranks the answer. The last two rows pass no_watcher, which goes on when there
        // is no fault, yet here they end with an error: the fault's own text, or "the bus did not
        // answer" when it has none.
        std::optional<TrayBusFault> fault;
        bool goes_on;
        std::vector<std::string> heard;  // right after the answer
    } cases[] = {
        {"a host draws icons", TrayHostAnswer::host, std::nullopt, true, {}},
        {"no watcher yet: the icon waits for one", TrayHostAnswer::no_watcher, std::nullopt, true, {}},
        {"a watcher without a host", TrayHostAnswer::no_host, std::nullopt, false, {kNoHost}},
        {"an answer that is no yes or no", TrayHostAnswer::unreadable, std::nullopt, false, {kNoHost}},
        {"the question failed", TrayHostAnswer::no_watcher, TrayBusFault{false, "Timeout was reached"}, false,
         {"Timeout was reached"}},
        {"the bus said nothing", TrayHostAnswer::no_watcher, TrayBusFault{}, false, {"the bus did not answer"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Heard heard;
        TrayPublication publication(heard.published());
        EXPECT_EQ(publication.host_answered(c.answer, c.fault), c.goes_on);
        EXPECT_EQ(heard.outcomes, c.heard);
        // goes_on is checked twice on purpose: host_answered returns true exactly in the rows
        // where the page has heard nothing, and the publication must then still be pending.
        EXPECT_EQ(publication.pending(), c.goes_on);
    }
}

TEST(TrayPublication, TheNameAndTheRegistrationSettleItOnceAndALaterRefusalIsOnlyLogged) {
    {
        Heard heard;
        TrayPublication publication(heard.published());
        ASSERT_TRUE(publication.host_answered(TrayHostAnswer::host));
        ASSERT_TRUE(publication.name_answered(true, "org.kde.StatusNotifierItem-7-1"));
        // Owning the name is not yet success; with a host present the page waits for the
        // registration's answer.
        EXPECT_TRUE(heard.outcomes.empty());
        // No fault means the watcher accepted the icon, which reports the empty outcome.
        publication.registration_answered(std::nullopt);
        EXPECT_EQ(heard.outcomes, std::vector<std::string>{""});
        // A watcher that comes later refuses it: the page heard already.
        publication.registration_answered(TrayBusFault{false, "no room"});
        publication.watcher_absent();
        EXPECT_EQ(heard.outcomes, std::vector<std::string>{""});
    }
    {
        SCOPED_TRACE("no watcher: made, and shown once one comes");
        Heard heard;
        TrayPublication publication(heard.published());
        ASSERT_TRUE(publication.host_answered(TrayHostAnswer::no_watcher));
        ASSERT_TRUE(publication.name_answered(true, "n"));
        // With no watcher there is no registration to wait for, so this call settles the
        // publication as a success once the name is owned.
        publication.watcher_absent();
        EXPECT_EQ(heard.outcomes, std::vector<std::string>{""});
    }
    struct Refusal {
        const char* what;
        // Three answers: true for owned, false for taken by another, and nullopt when the request
        // itself failed and the fault decides. A fault whose flag is true becomes kNoHost whatever
        // its text; with false, "Access denied" reaches the page unchanged.
        std::optional<bool> ours;
        TrayBusFault fault;
        std::string heard;
    } refusals[] = {
        {"the name is someone else's", false, TrayBusFault{false, ""}, "the bus name org.kde.StatusNotifierItem-7-1 is taken"},
        {"the bus went mid-way", std::nullopt, TrayBusFault{true, "The name is not activatable"}, kNoHost},
        {"the bus refused", std::nullopt, TrayBusFault{false, "Access denied"}, "Access denied"},
    };
    for (const Refusal& r : refusals) {
        SCOPED_TRACE(r.what);
        Heard heard;
        TrayPublication publication(heard.published());
        ASSERT_TRUE(publication.host_answered(TrayHostAnswer::host));
        EXPECT_FALSE(publication.name_answered(r.ours, "org.kde.StatusNotifierItem-7-1", r.fault));
        EXPECT_EQ(heard.outcomes, std::vector<std::string>{r.heard});
    }
    {
        SCOPED_TRACE("the watcher refused the registration");
        Heard heard;
        TrayPublication publication(heard.published());
        ASSERT_TRUE(publication.host_answered(TrayHostAnswer::host));
        ASSERT_TRUE(publication.name_answered(true, "n"));
        // Unlike the late "no room" refusal above, nothing has been reported yet, so this one
        // reaches the page, and the flag alone selects kNoHost though the text is empty.
        publication.registration_answered(TrayBusFault{true, ""});
        EXPECT_EQ(heard.outcomes, std::vector<std::string>{kNoHost});
    }
}

}  // namespace
}  // namespace webshell
