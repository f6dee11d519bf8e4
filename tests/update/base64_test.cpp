// The base64 decoder: the listed edge cases, the RFC 4648 vectors, and the
// forgiving-decoder data where its rules and ours meet. Built twice: as the
// library is, and with only the word-wise fast path.
#include <gtest/gtest.h>

#include <cctype>
#include <fstream>
#include <optional>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "update/base64.h"

namespace kivro::update {
namespace {

std::optional<std::string> decoded(std::string_view text) {
    auto r = decode_base64(text);
    if (!r.ok()) {
        EXPECT_EQ(r.error(), "bad base64");
        return std::nullopt;
    }
    return r.value();
}

TEST(Base64, EdgeCases) {
    const std::vector<std::pair<std::string, std::optional<std::string>>> cases = {
        {"QQ==", "A"},
        {"QQ", "A"},
        {"Q Q\n=", "A"},
        {"Q", ""},
        {"QQ==QUJD", "A"},             // everything after the first "=" is ignored ...
        {"QQ==!!\x01\xff-_", "A"},     // ... whatever it holds
        {"=!!", ""},
        {"", ""},
        {" \t\r\n", ""},
        {"QUJD", "ABC"},
        {"QUJ", "AB"},
        {"QUJDRA", "ABCD"},
        {"Q\tU\rJ\nD ", "ABC"},
        {"QUJDREVGR0hJSktMTU5PUFFSU1RVVldY", "ABCDEFGHIJKLMNOPQRSTUVWX"},   // the 16-character path
        {"QUJDREVGR0hJSktMTU5PUFFSU1RVVld", "ABCDEFGHIJKLMNOPQRSTUVW"},      // and its tail
        {"QUJD REVGR0hJSktMTU5PUFFSU1RVVldY", "ABCDEFGHIJKLMNOPQRSTUVWX"},  // a space breaks the alignment
        {"Q UJDREVGR0hJSktMTU5PUFFSU1RVVldY", "ABCDEFGHIJKLMNOPQRSTUVWX"},
        {"+/+/", "\xfb\xff\xbf"},
        {"AAAA", std::string(3, '\0')},
        {"//8", "\xff\xff"},             // leftover bits are dropped, not checked
        {"QR==", "A"},
        {"QUJDREVGR0hJSktMTU5PUFFSU1RVVldY-", std::nullopt},
        {"QQ-=", std::nullopt},          // URL-safe alphabet is refused
        {"QQ_=", std::nullopt},
        {"QQ\v=", std::nullopt},         // vertical tab
        {"QQ\f=", std::nullopt},         // form feed
        {"QQ\x80=", std::nullopt},
        {"QQ\xff", std::nullopt},
        {std::string("QQ\0=", 4), std::nullopt},
        {"QUJDREVGR0hJSktMTU5PUFFSU1RVVldY\xc3\xa9", std::nullopt},  // non-ASCII after a fast run
        {"QUJDREVGR0hJSk\xc3\xa9tMTU5PUFFSU1RVVldY", std::nullopt},  // ... and inside one
        {"@", std::nullopt},
        {"[`{:", std::nullopt},          // neighbours of the ranges
    };
    for (const auto& [text, want] : cases) {
        SCOPED_TRACE(testing::PrintToString(text));
        EXPECT_EQ(decoded(text), want);
    }
}

TEST(Base64, LongRunsAcrossEveryFastPathBoundary) {
    // Every length up to a few blocks, with a space or a bad byte placed at
    // each position, against the plain per-character rule.
    const std::string plain = "The quick brown fox jumps over the lazy dog, twice: the quick brown fox!";
    const std::string text = "VGhlIHF1aWNrIGJyb3duIGZveCBqdW1wcyBvdmVyIHRoZSBsYXp5IGRvZywgdHdpY2U6IHRoZSBxdWljayBicm93biBmb3gh";
    ASSERT_EQ(decoded(text), plain);
    for (size_t len = 0; len <= text.size(); ++len) {
        const std::string head = text.substr(0, len);
        const auto whole = decoded(head);
        ASSERT_TRUE(whole.has_value());
        EXPECT_EQ(*whole, plain.substr(0, len * 6 / 8)) << len;
        for (size_t at = 0; at <= len; ++at) {
            std::string spaced = head;
            spaced.insert(at, " ");
            EXPECT_EQ(decoded(spaced), whole) << len << "/" << at;
            std::string broken = head;
            broken.insert(at, "*");
            EXPECT_EQ(decoded(broken), std::nullopt) << len << "/" << at;
            std::string ended = head;
            ended.insert(at, "=");
            EXPECT_EQ(decoded(ended), plain.substr(0, at * 6 / 8)) << len << "/" << at;
        }
    }
}

TEST(Base64, Rfc4648Vectors) {
    std::ifstream in(KIVRO_TESTDATA_DIR "/base64/rfc4648-section10.tsv");
    ASSERT_TRUE(in) << "test data missing";
    int checked = 0;
    for (std::string line; std::getline(in, line);) {
        if (line.rfind("BASE64\t", 0) != 0) continue;
        std::istringstream cols(line);
        std::string kind, input, encoded;
        std::getline(cols, kind, '\t');
        std::getline(cols, input, '\t');
        std::getline(cols, encoded, '\t');
        EXPECT_EQ(decoded(encoded), input) << line;
        ++checked;
    }
    EXPECT_EQ(checked, 7);  // the file holds the seven base64 vectors
}

// Reads base64.json: an array of [input string, array of byte values or null].
struct JsonCase {
    std::string input;
    std::optional<std::string> bytes;
};

std::string utf8_of(uint32_t cp) {
    std::string s;
    if (cp < 0x80) {
        s += char(cp);
    } else if (cp < 0x800) {
        s += char(0xC0 | (cp >> 6));
        s += char(0x80 | (cp & 0x3F));
    } else {
        s += char(0xE0 | (cp >> 12));
        s += char(0x80 | ((cp >> 6) & 0x3F));
        s += char(0x80 | (cp & 0x3F));
    }
    return s;
}

std::vector<JsonCase> read_forgiving_cases(const std::string& text) {
    std::vector<JsonCase> cases;
    size_t i = text.find('[') + 1;
    auto skip_ws = [&] {
        while (i < text.size() && std::isspace(static_cast<unsigned char>(text[i]))) ++i;
    };
    for (;;) {
        skip_ws();
        if (text[i] == ']') break;
        if (text[i] == ',') { ++i; continue; }
        if (text[i] != '[') throw std::runtime_error("unexpected JSON");
        ++i;
        skip_ws();
        JsonCase c;
        ++i;  // opening quote
        while (text[i] != '"') {
            if (text[i] == '\\') {
                const char e = text[++i];
                if (e == 'u') {
                    c.input += utf8_of(static_cast<uint32_t>(std::stoul(text.substr(i + 1, 4), nullptr, 16)));
                    i += 4;
                } else {
                    c.input += e == 't' ? '\t' : e == 'n' ? '\n' : e == 'r' ? '\r' : e == 'f' ? '\f' : e;
                }
                ++i;
            } else {
                c.input += text[i++];
            }
        }
        ++i;
        skip_ws();
        ++i;  // comma
        skip_ws();
        if (text.compare(i, 4, "null") == 0) {
            i += 4;
        } else {
            std::string bytes;
            ++i;
            for (;;) {
                skip_ws();
                if (text[i] == ']') { ++i; break; }
                if (text[i] == ',') { ++i; continue; }
                size_t used = 0;
                bytes += static_cast<char>(std::stoi(text.substr(i), &used));
                i += used;
            }
            c.bytes = bytes;
        }
        skip_ws();
        ++i;  // closing bracket of the pair
        cases.push_back(std::move(c));
    }
    return cases;
}

// That data is written for a forgiving decoder, which differs from ours in
// two ways. It skips form feed, which we refuse. And it refuses what it
// judges badly padded: a character count of 4n+1, "=" that is not exactly
// the padding a final group needs, or anything after the padding. We stop at
// the first "=", ignore the rest, and drop leftover bits, so we accept those
// inputs. Every other entry must decode the same in both.
TEST(Base64, AgreesWithForgivingDecoderWhereTheRulesMeet) {
    std::ifstream in(KIVRO_TESTDATA_DIR "/base64/base64.json");
    ASSERT_TRUE(in) << "test data missing";
    std::stringstream all;
    all << in.rdbuf();
    const auto cases = read_forgiving_cases(all.str());
    ASSERT_EQ(cases.size(), 71u);

    size_t agreed = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.input));
        const auto ours = decoded(c.input);
        const bool has_form_feed = c.input.find('\f') != std::string::npos;
        if (c.bytes && has_form_feed) {
            EXPECT_EQ(ours, std::nullopt);
        } else if (!c.bytes && ours) {
            // Only padding or length can explain the difference: the text is
            // within our alphabet up to its first "=".
            const std::string head = c.input.substr(0, c.input.find('='));
            EXPECT_TRUE(head.find_first_not_of("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/ \t\n\r") ==
                        std::string::npos);
        } else {
            EXPECT_EQ(ours, c.bytes);
            ++agreed;
        }
    }
    EXPECT_GE(agreed, 20u);
}

}  // namespace
}  // namespace kivro::update
