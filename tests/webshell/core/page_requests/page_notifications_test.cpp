// Page notifications through the shell over the fake backend: the mapping
// between a page's notification and the service's, clicks and closes both
// ways, the text a service gets, and the bound on how many a window shows.
#include <gtest/gtest.h>

#include "request_fixture.h"
#include "webshell/core/page_requests/notice_text.h"

namespace webshell {
namespace {

using namespace std::chrono_literals;
using testing::RequestTest;

using PageNotificationsTest = RequestTest;

TEST_F(PageNotificationsTest, ClicksAndClosesTravelBothWays) {
    auto& main = window(0);
    auto& host = platform.notifications;
    auto first = notify(main, "Render finished", "trailer.mp4 is ready");
    auto second = notify(window(1), "Upload done", "");
    ASSERT_EQ(host.posted.size(), 2u);
    EXPECT_EQ(host.posted[0].title, "Render finished");
    EXPECT_EQ(host.posted[0].body, "trailer.mp4 is ready");
    EXPECT_EQ(host.posted[0].app_name, "Kivro");
    EXPECT_EQ(host.posted[0].desktop_entry, "io.kivro.test");
    ASSERT_EQ(host.posted[0].actions.size(), 1u);
    EXPECT_EQ(host.posted[0].actions[0].key, "default");

    host.events->on_notification_acted(1, "default");
    EXPECT_EQ(first->clicks, 1);
    EXPECT_TRUE(main.presented);
    EXPECT_FALSE(window(1).presented);
    // The service closes it: the page hears it, and a late click reaches nothing.
    host.events->on_notification_closed(1);
    EXPECT_EQ(first->closes, 1);
    host.events->on_notification_acted(1, "default");
    EXPECT_EQ(first->clicks, 1);
    // Ids the shell never had are nobody's.
    host.events->on_notification_acted(99, "default");
    host.events->on_notification_closed(99);

    // The page closes its own: the service takes it down.
    ASSERT_TRUE(second->page_close);
    second->page_close();
    EXPECT_EQ(host.withdrawn, (std::vector<std::uint32_t>{2}));
    EXPECT_EQ(second->closes, 0);
}

TEST_F(PageNotificationsTest, AWindowThatGoesTakesItsNotificationsDown) {
    auto mine = notify(window(1), "a", "b");
    auto other = notify(window(0), "c", "d");
    platform.events->on_destroyed(window(1));
    EXPECT_EQ(platform.notifications.withdrawn, (std::vector<std::uint32_t>{1}));
    platform.notifications.events->on_notification_acted(2, "default");
    EXPECT_EQ(other->clicks, 1);
}

TEST_F(PageNotificationsTest, WithoutAServiceThePageHearsItsNotificationClose) {
    platform.notifications.service.available = false;
    auto log = notify(window(0), "t", "b");
    EXPECT_EQ(log->closes, 1);
    EXPECT_TRUE(platform.notifications.posted.empty());
}

TEST_F(PageNotificationsTest, TextIsCutAndEscapedWhereTheServiceReadsMarkup) {
    auto& host = platform.notifications;
    const std::string huge(140u << 20, 'x');
    notify(window(0), huge, huge);
    ASSERT_EQ(host.posted.size(), 1u);
    EXPECT_EQ(host.posted[0].title, std::string(197, 'x') + "\u2026");
    EXPECT_EQ(host.posted[0].body, std::string(997, 'x') + "\u2026");

    const std::string markup = "<b>bold</b> & <a href='file:///etc/passwd'>\"x\"</a><img src=file:///x>";
    notify(window(0), markup, markup);
    EXPECT_EQ(host.posted[1].body, markup);  // a plain-text service shows it as written
    host.service.body_markup = true;
    notify(window(0), markup, markup);
    EXPECT_EQ(host.posted[2].title, markup);  // titles are never markup
    EXPECT_EQ(host.posted[2].body,
              "&lt;b&gt;bold&lt;/b&gt; &amp; &lt;a href=&apos;file:///etc/passwd&apos;&gt;&quot;x&quot;&lt;/a&gt;"
              "&lt;img src=file:///x&gt;");
}

TEST(NoticeText, CutsBetweenCharactersAndRepairsInvalidText) {
    struct Case {
        std::string text;
        std::size_t limit;
        std::string expected;
    };
    const std::vector<Case> cases{
        {"short", 10, "short"},
        {"exactly10!", 10, "exactly10!"},
        {"eleven char", 10, "eleven \u2026"},
        // "ش" is two bytes: a cut never splits it.
        {"\u0634\u0634\u0634\u0634\u0634\u0634", 8, "\u0634\u0634\u2026"},
        {"\u0634\u0634\u0634\u0634\u0634\u0634", 9, "\u0634\u0634\u0634\u2026"},
        {"a\xff" "b", 10, "a\uFFFDb"},
        // Cut inside a character: nothing broken comes through.
        {std::string("abcdefgh\xe2\x80", 10) + "more", 10, "abcdefg\u2026"},
        {"", 10, ""},
    };
    for (const auto& c : cases) EXPECT_EQ(cut_text(c.text, c.limit), c.expected) << c.text << " " << c.limit;
}

TEST_F(PageNotificationsTest, EachWindowShowsABoundedNumberInASpan) {
    auto& host = platform.notifications;
    std::vector<std::shared_ptr<testing::NotificationLog>> logs;
    for (int i = 0; i < 10000; ++i) logs.push_back(notify(window(0), "flood", std::to_string(i)));
    EXPECT_EQ(host.posted.size(), 10u);
    // What went past the bound closed at once and holds nothing.
    EXPECT_EQ(logs[9]->closes, 0);
    EXPECT_EQ(logs[10]->closes, 1);
    EXPECT_EQ(logs.back()->closes, 1);
    EXPECT_FALSE(logs.back()->page_close);

    // The other window has a bound of its own.
    notify(window(1), "mine", "");
    EXPECT_EQ(host.posted.size(), 11u);

    platform.clock.advance(9999ms);
    notify(window(0), "still", "");
    EXPECT_EQ(host.posted.size(), 11u);
    platform.clock.advance(1ms);
    notify(window(0), "again", "");
    EXPECT_EQ(host.posted.size(), 12u);
    EXPECT_EQ(host.posted.back().title, "again");
}

}  // namespace
}  // namespace webshell
