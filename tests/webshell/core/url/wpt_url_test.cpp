// Every case of the web-platform-tests urltestdata.json: the parse must fail
// where the data says so, and otherwise each URL part must match.
//
// Not run: urltestdata-javascript-only.json, whose one case feeds lone UTF-16
// surrogates; a UTF-8 string cannot hold them.
#include <gtest/gtest.h>

#include "webshell/core/url/url.h"
#include "wpt_data.h"

namespace {

using url_test::bool_member;
using url_test::string_member;
using webshell::url::parse;
using webshell::url::Url;

std::string describe(const std::string& input, const std::optional<std::string>& base) {
    return "input <" + input + "> base <" + (base ? *base : std::string("null")) + ">";
}

TEST(WptUrl, EveryCaseOfUrlTestData) {
    url_test::WptData data("urltestdata.json");
    ASSERT_EQ(data.error(), "");
    ASSERT_FALSE(data.cases().empty());

    for (simdjson::dom::object test : data.cases()) {
        const std::string input = string_member(test, "input").value_or("");
        const std::optional<std::string> base_text = string_member(test, "base");
        SCOPED_TRACE(describe(input, base_text));

        std::optional<Url> base;
        if (base_text) {
            auto parsed_base = parse(*base_text);
            if (!parsed_base) {
                // A case whose base does not parse must itself fail.
                EXPECT_TRUE(bool_member(test, "failure")) << "base fails: " << parsed_base.error();
                continue;
            }
            base = std::move(parsed_base).value();
        }

        auto result = parse(input, base ? &*base : nullptr);
        if (bool_member(test, "failure")) {
            EXPECT_FALSE(result.ok()) << "parsed as <" << (result ? result.value().href() : "") << ">";
            continue;
        }
        if (!result.ok()) {
            ADD_FAILURE() << "failed: " << result.error();
            continue;
        }
        const Url& url = result.value();

        const std::pair<const char*, std::string> parts[] = {
            {"href", url.href()},         {"protocol", url.protocol()}, {"username", url.username},
            {"password", url.password},   {"host", url.host_port()},    {"hostname", url.hostname()},
            {"port", url.port_text()},    {"pathname", url.pathname()}, {"search", url.search()},
            {"hash", url.hash()},         {"origin", url.origin()},
        };
        for (const auto& [key, actual] : parts) {
            const std::optional<std::string> expected = string_member(test, key);
            if (expected) {
                EXPECT_EQ(actual, *expected) << "part " << key;
            }
        }

        // What we print must read back as the same URL.
        auto again = parse(url.href());
        if (again.ok()) {
            EXPECT_EQ(again.value().href(), url.href());
        } else {
            ADD_FAILURE() << "href does not re-parse: " << again.error();
        }
    }
}

}  // namespace

namespace {

// percent-encoding.json: only the UTF-8 outputs apply, as we never encode
// queries in a legacy encoding. The input goes in both query and fragment.
TEST(WptUrl, Utf8CasesOfPercentEncoding) {
    url_test::WptData data("percent-encoding.json");
    ASSERT_EQ(data.error(), "");
    ASSERT_FALSE(data.cases().empty());

    for (simdjson::dom::object test : data.cases()) {
        const std::string input = string_member(test, "input").value_or("");
        SCOPED_TRACE("input <" + input + ">");
        std::string_view expected;
        ASSERT_EQ(test["output"]["utf-8"].get_string().get(expected), simdjson::SUCCESS);

        auto result = parse("https://doesnotmatter.invalid/?" + input + "#" + input);
        ASSERT_TRUE(result.ok()) << result.error();
        EXPECT_EQ(result.value().search(), "?" + std::string(expected));
        EXPECT_EQ(result.value().hash(), "#" + std::string(expected));
    }
}

}  // namespace
