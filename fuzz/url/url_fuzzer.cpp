// Parses arbitrary bytes as a URL, alone and against a few bases, and checks
// that each accepted URL serialises to an href that parses back unchanged.
// Text before the first newline is also tried as a base for the rest.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

#include "webshell/core/url/url.h"

namespace {

using webshell::url::parse;
using webshell::url::Url;

void check_round_trip(const Url& url) {
    const std::string href = url.href();
    const auto again = parse(href);
    if (!again || again.value().href() != href) {
        std::fprintf(stderr, "href <%s> reparses %s <%s>\n", href.c_str(), again ? "as" : "with error",
                     again ? again.value().href().c_str() : again.error().c_str());
        std::abort();
    }
    // The other accessors must not fail either.
    (void)url.origin();
    (void)url.host_port();
    (void)url.search();
    (void)url.hash();
}

void parse_and_check(std::string_view input, const Url* base) {
    const auto url = parse(input, base);
    if (url) check_round_trip(url.value());
}

const Url& fixed_base(int which) {
    static const Url bases[] = {
        parse("https://user:pass@example.com:8080/a/b/c?q=1#frag").value(),
        parse("file:///C:/dir/file.txt").value(),
        parse("file://server/share/x").value(),
        parse("sc://host/p1/p2?q").value(),
        parse("mailto:someone@example.com").value(),
        parse("sc:/.//p").value(),
    };
    return bases[which];
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view input(reinterpret_cast<const char*>(data), size);
    parse_and_check(input, nullptr);
    for (int i = 0; i < 6; ++i) parse_and_check(input, &fixed_base(i));

    const std::size_t newline = input.find('\n');
    if (newline != std::string_view::npos) {
        const auto base = parse(input.substr(0, newline));
        if (base) parse_and_check(input.substr(newline + 1), &base.value());
    }
    return 0;
}
