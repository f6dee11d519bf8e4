// What the conformance data does not show: which error each failure reports,
// and the parts of the interface our own code relies on.
#include <gtest/gtest.h>

#include "webshell/core/url/url.h"

namespace {

using webshell::url::parse;

TEST(UrlErrors, EachFailureNamesItsCause) {
    // A mailto URL has no slash after its scheme, so its path is opaque and "other" has nothing to
    // resolve against. The table below points into this result, so it must outlive the loop.
    const auto opaque_base = parse("mailto:someone@example.com");
    ASSERT_TRUE(opaque_base.ok());
    const struct {
        // Several inputs sit just past a limit: 65536 is one more than the largest port, 256 one
        // more than an IPv4 part can hold, and 0x100000000 is 2^32, one more than a whole IPv4
        // address. In "a%25b" the host is percent-decoded first, and the resulting "%" is what
        // gets refused.
        const char* input;
        const webshell::url::Url* base;
        const char* error;
    } cases[] = {
        {"/path", nullptr, "relative URL without a base"},
        {"", nullptr, "relative URL without a base"},
        {"other", &opaque_base.value(), "relative URL with an opaque base"},
        {"https://", nullptr, "empty host"},
        {"https://user@/", nullptr, "empty host"},
        {"sc://user@/", nullptr, "empty host"},
        {"https://:443/", nullptr, "empty host"},
        {"https://example.com:65536/", nullptr, "invalid port number"},
        {"https://example.com:8o/", nullptr, "invalid port number"},
        {"https://1.2.3.256/", nullptr, "invalid IPv4 address"},
        {"https://0x100000000/", nullptr, "invalid IPv4 address"},
        {"https://[1::2::3]/", nullptr, "invalid IPv6 address"},
        {"https://[::1/", nullptr, "invalid IPv6 address"},
        {"https://a<b/", nullptr, "invalid domain character"},
        {"https://a%25b/", nullptr, "invalid domain character"},
        {"sc://a<b/", nullptr, "invalid host character"},
        {"https://\xE2\x80\x8D.example/", nullptr, "invalid international domain name"},
    };
    for (const auto& c : cases) {
        const auto result = parse(c.input, c.base);
        // The streamed text is evaluated only when the assertion fails, so value() is read only
        // when there is one.
        ASSERT_FALSE(result.ok()) << c.input << " parsed as " << result.value().href();
        EXPECT_EQ(result.error(), c.error) << c.input;
    }
}

TEST(UrlErrors, InvalidUtf8IsReadAsReplacementCharacter) {
    const struct {
        // U+FFFD is EF BF BD in UTF-8, hence %EF%BF%BD. ED A0 80 would encode a surrogate, which
        // UTF-8 forbids: A0 cannot follow ED, so each of the three bytes is replaced separately.
        const char* input;
        const char* href;
    } cases[] = {
        {"https://example.com/\xFF", "https://example.com/%EF%BF%BD"},
        // A truncated sequence is one replacement character, then the rest.
        {"https://example.com/\xE2\x82z", "https://example.com/%EF%BF%BDz"},
        {"https://example.com/?\xED\xA0\x80", "https://example.com/?%EF%BF%BD%EF%BF%BD%EF%BF%BD"},
    };
    for (const auto& c : cases) {
        const auto result = parse(c.input);
        ASSERT_TRUE(result.ok()) << c.input;
        EXPECT_EQ(result.value().href(), c.href);
    }
    // The replacement character is accepted in a path or query but not in a domain, so here the
    // whole parse fails.
    EXPECT_FALSE(parse("https://\xFF.com/").ok());
}

TEST(UrlDomainToAscii, StrictModeChecksLengthsAndAsciiRules) {
    const struct {
        // The literals are split after \xBC because the "c" of "cher" is a hex digit and would be
        // read as part of the escape.
        const char* domain;
        // The flag alone decides some rows: "xn--a" and "a_b.example" come back unchanged when it
        // is false and are errors when it is true.
        bool be_strict;
        const char* expected;  // nullptr: an error
    } cases[] = {
        {"Example.COM", false, "example.com"},
        {"xn--a", false, "xn--a"},
        {"B\xC3\xBC" "cher.de", false, "xn--bcher-kva.de"},
        {"B\xC3\xBC" "cher.de", true, "xn--bcher-kva.de"},
        {"a..b", true, nullptr},
        {"xn--a", true, nullptr},
        {"a_b.example", true, nullptr},
        {"a_b.example", false, "a_b.example"},
    };
    for (const auto& c : cases) {
        const auto result = webshell::url::domain_to_ascii(c.domain, c.be_strict);
        if (c.expected == nullptr) {
            EXPECT_FALSE(result.ok()) << c.domain << " gave " << result.value();
        } else {
            ASSERT_TRUE(result.ok()) << c.domain << ": " << result.error();
            EXPECT_EQ(result.value(), c.expected);
        }
    }
}

TEST(UrlOrigin, TupleOriginsOmitDefaultPorts) {
    const struct {
        const char* input;
        // Port 443 is dropped for both https and wss, while 8443 and 8080 stay. "null" is the
        // literal text of an opaque origin, as file and data URLs have, and a blob URL takes the
        // origin of the URL inside it.
        const char* origin;
    } cases[] = {
        {"https://Panel.Example.com:443/app?x#y", "https://panel.example.com"},
        {"https://panel.example.com:8443/", "https://panel.example.com:8443"},
        {"http://[::1]:8080/", "http://[::1]:8080"},
        {"wss://example.com:443/", "wss://example.com"},
        {"file:///etc/hosts", "null"},
        {"data:text/plain,hi", "null"},
        {"blob:https://example.com/uuid", "https://example.com"},
    };
    for (const auto& c : cases) {
        const auto result = parse(c.input);
        ASSERT_TRUE(result.ok()) << c.input;
        EXPECT_EQ(result.value().origin(), c.origin) << c.input;
    }
}

}  // namespace
