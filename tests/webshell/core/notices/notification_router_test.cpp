// The notification router over the fake notification service: each click
// and close reaches only the one who posted that notification, and every
// poster's text goes out the same way (its sender named, its body escaped
// for a service that reads markup).
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "fake_platform.h"
#include "webshell/core/notices/notification_router.h"

namespace webshell {
namespace {

// One poster: what it heard, as "acted ID KEY" and "closed ID".
struct Poster {
    std::vector<std::string> heard;
    NoticeListener listener() {
        return {[this](std::uint32_t id, const std::string& key) { heard.push_back("acted " + std::to_string(id) + " " + key); },
                [this](std::uint32_t id) { heard.push_back("closed " + std::to_string(id)); }};
    }
};

struct NotificationRouterTest : ::testing::Test {
    Result<std::uint32_t> post(Poster& poster, std::string body = "b") {
        Result<std::uint32_t> got = error("no answer");
        DesktopNotice notice;
        notice.title = "t";
        notice.body = std::move(body);
        router.post(notice, poster.listener(), [&got](Result<std::uint32_t> id) { got = std::move(id); });
        return got;
    }

    testing::FakeNotificationHost host;
    NotificationRouter router{&host, "Kivro", "io.kivro.test"};
};

TEST_F(NotificationRouterTest, ClicksAndClosesReachOnlyTheirPoster) {
    Poster page, download;
    ASSERT_EQ(post(page).value(), 1u);
    ASSERT_EQ(post(download).value(), 2u);

    host.events->on_notification_acted(1, "default");
    host.events->on_notification_acted(2, "open-folder");
    host.events->on_notification_closed(2);
    host.events->on_notification_acted(2, "open-folder");  // after its close: nobody's
    host.events->on_notification_acted(99, "default");     // never posted
    EXPECT_EQ(page.heard, std::vector<std::string>{"acted 1 default"});
    EXPECT_EQ(download.heard, (std::vector<std::string>{"acted 2 open-folder", "closed 2"}));

    // Taken down by its poster: the service is told, the poster hears nothing more.
    router.withdraw(1);
    EXPECT_EQ(host.withdrawn, std::vector<std::uint32_t>{1});
    host.events->on_notification_closed(1);
    EXPECT_EQ(page.heard.size(), 1u);
    EXPECT_EQ(host.call_bound, kNotificationCallBound);  // the core's bound for the service's calls
}

TEST_F(NotificationRouterTest, EveryNoticeNamesTheShellAndIsEscapedForAMarkupService) {
    Poster poster;
    EXPECT_TRUE(post(poster, "a <b> & c").ok());
    host.service.body_markup = true;
    EXPECT_TRUE(post(poster, "a <b> & c").ok());
    ASSERT_EQ(host.posted.size(), 2u);
    EXPECT_EQ(host.posted[0].body, "a <b> & c");
    EXPECT_EQ(host.posted[1].body, "a &lt;b&gt; &amp; c");
    for (const auto& sent : host.posted) {
        EXPECT_EQ(sent.app_name, "Kivro");
        EXPECT_EQ(sent.desktop_entry, "io.kivro.test");
    }
}

TEST_F(NotificationRouterTest, WithoutAServiceAPostFails) {
    Poster poster;
    host.service.available = false;
    EXPECT_FALSE(post(poster).ok());
    NotificationRouter none{nullptr, "Kivro", "io.kivro.test"};
    bool failed = false;
    none.post({}, poster.listener(), [&failed](Result<std::uint32_t> id) { failed = !id.ok(); });
    EXPECT_TRUE(failed);
    bool available = true;
    none.available([&available](bool yes) { available = yes; });
    EXPECT_FALSE(available);
}

}  // namespace
}  // namespace webshell
