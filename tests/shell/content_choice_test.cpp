// The content decision for every kind of panel URL a build may be given.
#include <gtest/gtest.h>

#include "shell/content_choice.h"

namespace kivro::shell {
namespace {

TEST(ContentChoice, ByteExactHttpTestThenAbsoluteUrl) {
    struct Case {
        const char* panel_url;
        const char* remote;  // the URL shown, or nullptr for the fallback page
        const char* error;   // or the parser's error
    };
    const Case cases[] = {
        {"https://panel.kivro.io/app/videoedit?standalone=1", "https://panel.kivro.io/app/videoedit?standalone=1", nullptr},
        {"http://localhost:5173/app/videoedit?standalone=1", "http://localhost:5173/app/videoedit?standalone=1", nullptr},
        {"https://PANEL.kivro.io:443/a/../b", "https://panel.kivro.io/b", nullptr},
        {"", nullptr, nullptr},
        {"HTTPS://panel.kivro.io/", nullptr, nullptr},
        {" https://panel.kivro.io/", nullptr, nullptr},
        {"file:///srv/panel/index.html", nullptr, nullptr},
        {"htt", nullptr, nullptr},
        {"http", nullptr, "relative URL without a base"},
        {"https://", nullptr, "empty host"},
        {"httpfoo", nullptr, "relative URL without a base"},
        {"https://exa mple/", nullptr, "invalid domain character"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.panel_url);
        auto content = choose_content(c.panel_url);
        // The error field is tested first, so a row setting both would never have its remote
        // compared.
        if (c.error) {
            ASSERT_FALSE(content.ok());
            EXPECT_EQ(content.error(), c.error);
        } else if (c.remote) {
            // A failed ASSERT leaves the test function, so value() is not reached on an error and
            // later rows do not run.
            ASSERT_TRUE(content.ok()) << content.error();
            EXPECT_EQ(std::get<webshell::RemoteUrl>(content.value()).url, c.remote);
        } else {
            ASSERT_TRUE(content.ok());
            EXPECT_EQ(std::get<webshell::PackagedPath>(content.value()).path, "index.html");
        }
    }
}

}  // namespace
}  // namespace kivro::shell
