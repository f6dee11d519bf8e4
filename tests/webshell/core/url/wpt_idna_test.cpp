// The web-platform-tests IDNA cases (toascii.json, IdnaTestV2.json and the
// cases removed from it), run the way those tests do: as the host of
// "https://<input>/x". A null output means the URL must not parse.
//
// The data follows the IDNA mapping table of Unicode 17, while the ICU we build
// against may be older (Debian 12 has ICU 72, Unicode 15.0). A case that fails
// and holds a code point whose mapping changed after Unicode 15.0, or one the
// ICU in use does not know, is listed as skipped instead of failed as long as
// ICU is older than Unicode 17. Every other case must pass.
#include <gtest/gtest.h>

#include <iostream>

#include <unicode/uchar.h>
#include <unicode/utf8.h>

#include "webshell/core/url/url.h"
#include "wpt_data.h"

namespace {

using url_test::string_member;

bool icu_older_than_unicode_17() {
    UVersionInfo version;
    u_getUnicodeVersion(version);
    return version[0] < 17;
}

// Code points that UTS #46 maps or ignores since Unicode 15.1 or later but
// that the tables of Unicode 15.0 disallow.
bool mapping_changed_after_unicode_15(UChar32 c) {
    static constexpr std::pair<UChar32, UChar32> kRanges[] = {
        {0x04C0, 0x04C0},   {0x10A0, 0x10C5},   {0x10C7, 0x10C7},   {0x10CD, 0x10CD},
        {0x115F, 0x1160},   {0x17B4, 0x17B5},   {0x180E, 0x180E},   {0x1E9E, 0x1E9E},
        {0x206A, 0x206F},   {0x2132, 0x2132},   {0x2183, 0x2183},   {0x3164, 0x3164},
        {0xFFA0, 0xFFA0},   {0x1D173, 0x1D17A}, {0x2F868, 0x2F868}, {0x2F874, 0x2F874},
        {0x2F91F, 0x2F91F}, {0x2F95F, 0x2F95F}, {0x2F9BF, 0x2F9BF},
    };
    for (const auto& [first, last] : kRanges) {
        if (c >= first && c <= last) return true;
    }
    return false;
}

bool depends_on_newer_unicode(const std::string& input) {
    int32_t i = 0;
    const auto length = static_cast<int32_t>(input.size());
    while (i < length) {
        UChar32 c;
        U8_NEXT(input.data(), i, length, c);
        if (c < 0) continue;
        if (mapping_changed_after_unicode_15(c) || u_charType(c) == U_UNASSIGNED) return true;
    }
    return false;
}

// Whether the host of "https://<input>/x" comes out as `output` (nullopt: the
// URL must not parse). On a mismatch, `why` says what went wrong.
bool host_matches(const std::string& input, const std::optional<std::string>& output, std::string& why) {
    auto result = webshell::url::parse("https://" + input + "/x");
    if (!output) {
        if (result) why = "parsed with host <" + result.value().hostname() + ">";
        return !result;
    }
    if (!result) {
        why = "failed: " + result.error();
        return false;
    }
    const auto& url = result.value();
    if (url.host_port() != *output || url.hostname() != *output || url.pathname() != "/x" ||
        url.href() != "https://" + *output + "/x") {
        why = "href <" + url.href() + "> expected host <" + *output + ">";
        return false;
    }
    return true;
}

void check_hosts(const char* file_name) {
    url_test::WptData data(file_name);
    ASSERT_EQ(data.error(), "");
    ASSERT_FALSE(data.cases().empty());

    const bool old_icu = icu_older_than_unicode_17();
    int skipped = 0;
    for (simdjson::dom::object test : data.cases()) {
        const std::string input = string_member(test, "input").value_or("");
        // An empty host cannot be written as "https:///x" (that is host "x").
        if (input.empty()) continue;
        const std::optional<std::string> output = string_member(test, "output");

        std::string why;
        if (host_matches(input, output, why)) continue;
        if (old_icu && depends_on_newer_unicode(input)) {
            std::cout << "skipped (newer Unicode): <" << input << "> " << why << "\n";
            ++skipped;
            continue;
        }
        ADD_FAILURE() << "input <" << input << "> " << why;
    }
    std::cout << file_name << ": " << skipped << " cases skipped for newer Unicode data\n";
}

TEST(WptIdna, ToAsciiCases) { check_hosts("toascii.json"); }

TEST(WptIdna, IdnaTestV2Cases) { check_hosts("IdnaTestV2.json"); }

TEST(WptIdna, CasesRemovedFromIdnaTestV2) { check_hosts("IdnaTestV2-removed.json"); }

}  // namespace
