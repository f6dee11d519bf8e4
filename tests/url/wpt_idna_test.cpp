// The web-platform-tests IDNA cases (toascii.json, IdnaTestV2.json), run the
// way those tests do: as the host of "https://<input>/x". A null output means
// the URL must not parse.
#include <gtest/gtest.h>

#include "webshell/core/url/url.h"
#include "wpt_data.h"

namespace {

using url_test::string_member;

void check_hosts(const char* file_name) {
    url_test::WptData data(file_name);
    ASSERT_EQ(data.error(), "");
    ASSERT_FALSE(data.cases().empty());

    for (simdjson::dom::object test : data.cases()) {
        const std::string input = string_member(test, "input").value_or("");
        const std::optional<std::string> output = string_member(test, "output");
        // An empty host cannot be written as "https:///x" (that is host "x").
        if (input.empty()) continue;
        SCOPED_TRACE("input <" + input + ">");

        auto result = webshell::url::parse("https://" + input + "/x");
        if (!output) {
            EXPECT_FALSE(result.ok()) << "parsed with host <" << (result ? result.value().hostname() : "")
                                      << ">";
            continue;
        }
        if (!result.ok()) {
            ADD_FAILURE() << "failed: " << result.error();
            continue;
        }
        EXPECT_EQ(result.value().host_port(), *output);
        EXPECT_EQ(result.value().hostname(), *output);
        EXPECT_EQ(result.value().pathname(), "/x");
        EXPECT_EQ(result.value().href(), "https://" + *output + "/x");
    }
}

TEST(WptIdna, ToAsciiCases) { check_hosts("toascii.json"); }

TEST(WptIdna, IdnaTestV2Cases) { check_hosts("IdnaTestV2.json"); }

}  // namespace
