// The JSON reader: which documents it takes, what it makes of numbers and
// escapes, and that plain strings stay views into the input.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "webshell/core/json/compact.h"
#include "webshell/core/json/document.h"

namespace webshell::json {
namespace {

// Feeds documents to Document::parse and checks the verdict, the kind and value of numbers, the
// text of strings and where that text is stored. Most tests walk a table of cases and print the
// input on a mismatch. This helper keeps only the verdict; tests that look inside a document hold
// the parse result themselves. They also keep the input alive, since a string without escapes is
// read back as a view into it.
bool parses(const std::string& text, Limits limits = {}) { return Document::parse(text, limits).ok(); }

TEST(JsonDocument, AcceptsOnlyStrictDocuments) {
    struct Case {
        // Not a C string, because one case has a zero byte inside. Its length of 7 counts `[`,
        // `"`, `a`, the zero, `b`, `"` and `]`; without it the text would end after `a` and fail
        // for being cut short instead.
        std::string text;
        bool valid;
    };
    const Case cases[] = {
        {"{}", true},
        {" [ ] ", true},
        {"\t\r\n{\"a\" : [1, -2.5e+3, true, false, null, {\"b\":\"\"}]}\n", true},
        {"\"\"", true},
        {"0", true},
        {"-0", true},
        {"1E-2", true},
        {"\"\xD8\xAA\xF0\x9F\x98\x80\"", true},
        {"\"\\u0000\"", true},
        {std::string("[\"a\0b\"]", 7), false},  // raw control byte in a string
        {"", false},
        {"  ", false},
        {"{", false},
        {"[1,]", false},
        {"[,1]", false},
        {"{\"a\":1,}", false},
        {"{\"a\" 1}", false},
        {"{1:2}", false},
        {"{'a':1}", false},
        {"[1 2]", false},
        {"{} {}", false},
        {"[]x", false},
        {"01", false},
        {"-", false},
        {"+1", false},
        {"1.", false},
        {".5", false},
        {"1e", false},
        {"1e+", false},
        {"0x10", false},
        {"1e400", false},  // beyond the largest double
        {"NaN", false},
        {"tru", false},
        {"nulls", false},
        {"\"abc", false},
        {"\"a\tb\"", false},
        {"\"\\x\"", false},
        {"\"\\u12\"", false},
        {"\"\\u12G4\"", false},
        {"\"\xFF\"", false},
        {"\"\xC0\xAF\"", false},          // overlong
        {"\"\xED\xA0\x80\"", false},      // an encoded surrogate
        {"\"\xF4\x90\x80\x80\"", false},  // above U+10FFFF
        {"\"\xE2\x82\"", false},          // cut short
        {"\xEF\xBB\xBF{}", false},        // a byte order mark is not white space
    };
    for (const auto& c : cases) {
        EXPECT_EQ(parses(c.text), c.valid) << c.text;
    }
    auto bad = Document::parse("[1,]");
    ASSERT_FALSE(bad.ok());
    // Bytes count from zero: `[` is 0, `1` is 1, the comma is 2 and the unexpected `]` is 3.
    EXPECT_EQ(bad.error(), "invalid JSON at byte 3: unexpected character");
}

TEST(JsonDocument, DepthIsLimited) {
    // Builds that many arrays inside one another: depth 2 gives `[[]]`.
    auto nested = [](std::size_t depth) { return std::string(depth, '[') + std::string(depth, ']'); };
    // The limit itself is still allowed and one more is not: 1024 is the default, as 3 is in the
    // check with its own limit.
    EXPECT_TRUE(parses(nested(1024)));
    EXPECT_FALSE(parses(nested(1025)));
    EXPECT_FALSE(parses(nested(100000)));
    EXPECT_TRUE(parses(nested(3), {.max_depth = 3}));
    // Objects count as well as arrays: the outer array is level 1, the object 2 and the inner
    // array 3, one over the limit.
    EXPECT_FALSE(Document::parse("[{\"a\":[1]}]", {.max_depth = 2}).ok());
}

TEST(JsonDocument, NumbersKeepTheKindOfTheirLiteral) {
    struct Case {
        const char* literal;
        NumberKind kind;
        double number;
    };
    // A whole literal gets the first kind that can hold it: 9223372036854775807 is the last Int64,
    // one more is Uint64, and 18446744073709551616 is one past the largest Uint64, so BigInteger.
    // Below the Int64 range a negative goes straight to BigInteger. A point or an exponent makes a
    // Fraction even of a whole value, as in 1.0 and 1e2.
    const Case cases[] = {
        {"0", NumberKind::Int64, 0},
        {"-0", NumberKind::Int64, 0},
        {"42", NumberKind::Int64, 42},
        {"-9223372036854775808", NumberKind::Int64, -9223372036854775808.0},
        {"9223372036854775807", NumberKind::Int64, 9223372036854775807.0},
        {"9223372036854775808", NumberKind::Uint64, 9223372036854775808.0},
        {"18446744073709551615", NumberKind::Uint64, 18446744073709551615.0},
        {"18446744073709551616", NumberKind::BigInteger, 18446744073709551616.0},
        {"-9223372036854775809", NumberKind::BigInteger, -9223372036854775809.0},
        {"100000000000000000000000", NumberKind::BigInteger, 1e23},
        {"1.0", NumberKind::Fraction, 1},
        {"1e2", NumberKind::Fraction, 100},
        {"-0.0", NumberKind::Fraction, -0.0},
        {"0.1", NumberKind::Fraction, 0.1},
        {"5e-324", NumberKind::Fraction, 5e-324},
        {"1e-400", NumberKind::Fraction, 0},  // below the smallest double
        {"1.7976931348623157e308", NumberKind::Fraction, 1.7976931348623157e308},
    };
    for (const auto& c : cases) {
        // The brackets make the literal an array element, so it ends at `]` and not at the end of
        // the input.
        const std::string text = std::string("[") + c.literal + "]";
        auto doc = Document::parse(text);
        ASSERT_TRUE(doc.ok()) << c.literal;
        const Value n = *doc.value().root().elements().begin();
        ASSERT_TRUE(n.is_number());
        EXPECT_EQ(n.number_kind(), c.kind) << c.literal;
        // Equality of doubles is coarse: 9223372036854775807 and 9223372036854775808 round to the
        // same double, and -0.0 equals 0. The checks of kind and literal tell the first pair
        // apart, and the sign of zero is checked after the loop.
        EXPECT_EQ(n.number(), c.number) << c.literal;
        EXPECT_EQ(n.literal(), c.literal);
    }
    // Reads both ends of the integer ranges through the exact accessors, because a double cannot
    // hold 18446744073709551615.
    auto extremes = Document::parse("[-9223372036854775808,18446744073709551615,-0.0]");
    ASSERT_TRUE(extremes.ok());
    auto it = extremes.value().root().elements().begin();
    EXPECT_EQ((*it).int64(), INT64_MIN);
    // The iterator moves on inside the checks, so their order must follow the order of the array.
    EXPECT_EQ((*++it).uint64(), UINT64_MAX);
    EXPECT_TRUE(std::signbit((*++it).number()));
}

TEST(JsonDocument, EscapesBecomeUtf8) {
    struct Case {
        const char* json;
        // Holds its length, so the case with a zero byte in the middle compares all 3 bytes.
        std::string text;
    };
    // A surrogate pair joins into one character: d83d and de00 give 0x10000 + 0x3d * 0x400 + 0x200
    // = 0x1F600, the bytes F0 9F 98 80. In the last case the first d800 has no partner and is
    // replaced, while the second still pairs with dc00. The "A" after a replacement is a separate
    // literal because C++ would read it as another hex digit of `\xBD`.
    const Case cases[] = {
        {R"("\"\\\/\b\f\n\r\t")", "\"\\/\b\f\n\r\t"},
        {R"("\u0041\u00e9\u0627\u20AC")", "A\xC3\xA9\xD8\xA7\xE2\x82\xAC"},
        {R"("\ud83d\ude00 and \uD834\uDD1E")", "\xF0\x9F\x98\x80 and \xF0\x9D\x84\x9E"},
        {R"("a\u0000b")", std::string("a\0b", 3)},
        {R"("plain \n tail \u00e9 \u0041")", "plain \n tail \xC3\xA9 A"},
        {"\"\xD8\xAA\\n\xD8\xAA\"", "\xD8\xAA\n\xD8\xAA"},
        // Lone surrogates, as a page's cut text carries them, read as U+FFFD.
        {R"("ab\ud83d")", "ab\xEF\xBF\xBD"},
        {R"("\udc00x")", "\xEF\xBF\xBDx"},
        {R"("\ud800\u0041")", "\xEF\xBF\xBD" "A"},
        {R"("\ud800\ud800\udc00")", "\xEF\xBF\xBD\xF0\x90\x80\x80"},
    };
    for (const auto& c : cases) {
        auto doc = Document::parse(c.json);
        ASSERT_TRUE(doc.ok()) << c.json;
        EXPECT_EQ(doc.value().root().string(), c.text) << c.json;
    }
}

TEST(JsonDocument, ObjectsFindTheFirstMemberOfAName) {
    // Has the name `a` twice, and a key written as an escape that stands for `d`.
    auto doc = Document::parse(R"({"a":1,"b":{"c":[true]},"a":2,"\u0064":"d"})");
    ASSERT_TRUE(doc.ok());
    const Value root = doc.value().root();
    // Repeated names count separately, so `a`, `b`, `a` and `d` make 4.
    EXPECT_EQ(root.size(), 4u);
    EXPECT_EQ(root.find("a")->int64(), 1);
    EXPECT_EQ(root.find("d")->string(), "d");  // keys compare unescaped
    EXPECT_FALSE(root.find("c").has_value());  // members of members are not members
    EXPECT_FALSE(root.find("b")->find("c")->find("x").has_value());  // arrays have no members
    // Writing back keeps both members named `a` in their places, but the escaped key comes out as
    // a plain `d`.
    EXPECT_EQ(compact(root), R"({"a":1,"b":{"c":[true]},"a":2,"d":"d"})");
    std::string keys;
    for (const Member m : root.members()) keys += m.key();
    EXPECT_EQ(keys, "abad");
}

TEST(JsonDocument, CompactWritesLiteralsBackAsGiven) {
    auto doc = Document::parse(" [ 1E2 , -0 , 1.50, \"\\u0001\\\"\" , {} , [ ] , null ] ");
    ASSERT_TRUE(doc.ok());
    // Only the white space between tokens goes. Numbers keep their spelling, so 1E2 does not
    // become 100 and 1.50 keeps its last zero, and the control character and the quote in the
    // string are escaped again.
    EXPECT_EQ(compact(doc.value().root()), R"([1E2,-0,1.50,"\u0001\"",{},[],null])");
}

TEST(JsonDocument, BigStringsAreViewsIntoTheInput) {
    // Every length around the eight-byte steps of the scan, with the
    // terminating quote, an escape or a bad byte landing in each position.
    for (std::size_t n = 0; n < 40; ++n) {
        const std::string body(n, 'x');
        const std::string plain = "\"" + body + "\"";
        auto doc = Document::parse(plain);
        ASSERT_TRUE(doc.ok()) << n;
        EXPECT_EQ(doc.value().root().string(), body);
        // Comparing addresses proves that nothing was copied: the text starts one byte in, right
        // after the opening quote.
        EXPECT_EQ(doc.value().root().string().data(), plain.data() + 1);

        // The escape begins after n plain bytes and is followed by n more, so plain runs on both
        // sides of it are tried at each length. Only the content is compared, as decoded text
        // cannot be a view of the input.
        const std::string with_escape = "\"" + body + "\\t" + body + "\"";
        auto escaped = Document::parse(with_escape);
        ASSERT_TRUE(escaped.ok()) << n;
        EXPECT_EQ(escaped.value().root().string(), body + "\t" + body);
        // The first two are control characters, which JSON forbids raw in a string; 0x80 is a
        // UTF-8 continuation byte with no lead byte before it.
        for (const char bad : {'\x01', '\x1f', '\x80'}) {
            EXPECT_FALSE(parses("\"" + body + bad + body + "\"")) << n;
        }
    }

    // Four MiB without an escape, beside a short member that has one: decoding `tail` must not
    // cost `data` its view.
    const std::string data(4 << 20, 'Q');
    const std::string text = R"({"cmd":"c","args":{"data":")" + data + R"(","tail":"\u00e9"}})";
    auto doc = Document::parse(text);
    ASSERT_TRUE(doc.ok());
    const auto got = doc.value().root().find("args")->find("data")->string();
    EXPECT_EQ(got, data);
    // Both bounds together show that the text starts inside the input buffer.
    EXPECT_GE(got.data(), text.data());
    EXPECT_LT(got.data(), text.data() + text.size());
    EXPECT_EQ(doc.value().root().find("args")->find("tail")->string(), "\xC3\xA9");

    // Many escaped strings after one another all fit in the one buffer.
    std::string many = "[";
    // The comma is left out before the first item. Each item's 14 bytes of escapes decode to 5
    // bytes: four for the emoji and one for the line feed.
    for (int i = 0; i < 2000; ++i) many += std::string(i ? "," : "") + "\"\\ud83d\\ude00\\n\"";
    many += "]";
    auto list = Document::parse(many);
    ASSERT_TRUE(list.ok());
    EXPECT_EQ(list.value().root().size(), 2000u);
    // Read only after the whole list is parsed, so a string damaged by the decoding of a later one
    // would show. ASSERT stops at the first mismatch instead of reporting up to 2000.
    for (const Value s : list.value().root().elements()) ASSERT_EQ(s.string(), "\xF0\x9F\x98\x80\n");
}

}  // namespace
}  // namespace webshell::json
