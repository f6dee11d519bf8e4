// The shared UTF-8 decoder: the scalar and length of each step, and the
// repair that paths, URLs and replies rely on.
#include "webshell/core/text/utf8.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

namespace webshell::text {
namespace {

struct StepCase {
    std::string bytes;
    std::size_t length;
    char32_t scalar;
    bool valid;
};

TEST(Utf8, StepsThroughOneSequence) {
    const std::vector<StepCase> cases = {
        {"a", 1, U'a', true},
        {"\xC3\xA9z", 2, U'\u00E9', true},
        {"\xE2\x80\xA8", 3, U'\u2028', true},
        {"\xE3\x80\x80", 3, U'\u3000', true},
        {"\xF0\x9F\x98\x80", 4, U'\U0001F600', true},
        {"\xF4\x8F\xBF\xBF", 4, U'\U0010FFFF', true},
        {"\xC0\xA0", 1, 0xFFFD, false},      // an overlong space is no space
        {"\xE0\x9F\x80", 1, 0xFFFD, false},  // overlong three-byte form
        {"\xED\xA0\x80", 1, 0xFFFD, false},  // a surrogate
        {"\xF0\x8F\xBF\xBF", 1, 0xFFFD, false},
        {"\xE2\x82", 2, 0xFFFD, false},      // cut short: the prefix that fits
        {"\xF0\x9F\x98x", 3, 0xFFFD, false},
        {"\x80", 1, 0xFFFD, false},
        {"\xF5\x80\x80\x80", 1, 0xFFFD, false},
    };
    for (const auto& c : cases) {
        const Utf8Step step = next_utf8(c.bytes);
        EXPECT_EQ(step.length, c.length) << testing::PrintToString(c.bytes);
        EXPECT_EQ(step.scalar, c.scalar) << testing::PrintToString(c.bytes);
        EXPECT_EQ(step.valid, c.valid) << testing::PrintToString(c.bytes);
    }
}

TEST(Utf8, RepairReplacesEachIllFormedSubsequence) {
    const std::string fffd = "\xEF\xBF\xBD";
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"/tmp/kivro-update/a.exe", "/tmp/kivro-update/a.exe"},
        {"/t\xC3\xA9st/\xF0\x9F\x98\x80", "/t\xC3\xA9st/\xF0\x9F\x98\x80"},
        {"/a\xFF/b", "/a" + fffd + "/b"},
        {"\xC3", fffd},                            // truncated at the end
        {"\xE2\x82", fffd},                        // one replacement for a maximal prefix
        {"\xE2\x82x", fffd + "x"},
        {"\xC0\xAF", fffd + fffd},                 // overlong: neither byte can start a sequence
        {"\xED\xA0\x80", fffd + fffd + fffd},      // a surrogate
        {"\xF4\x90\x80\x80", fffd + fffd + fffd + fffd},  // above U+10FFFF
        {"\x80\x80", fffd + fffd},
    };
    for (const auto& [in, out] : cases) {
        EXPECT_EQ(repair_utf8(in), out) << testing::PrintToString(in);
    }
}

}  // namespace
}  // namespace webshell::text
