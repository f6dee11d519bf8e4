// The argument reader, through the texts a page receives.
#include <gtest/gtest.h>

#include "webshell/core/command_args.h"

namespace webshell {
namespace {

// Give this only messages that parse. EXPECT_TRUE records a failure and carries on, so the next
// line would take a value from a refused parse.
CommandArgs args_of(std::string_view message) {
    auto parsed = CommandArgs::parse_call(message);
    EXPECT_TRUE(parsed.ok()) << message;
    return std::move(parsed).value();
}

TEST(CommandArgs, ParsesTheCallNameWithArgsOrBytes) {
    auto call = CommandArgs::parse_call(R"({"cmd":"tts_speak","args":{"text":"hi"}})");
    ASSERT_TRUE(call.ok());
    EXPECT_EQ(call.value().command(), "tts_speak");
    EXPECT_FALSE(call.value().is_bytes());

    // Base64 is read four characters at a time: "AAEC" gives 0, 1, 2 and "/w==" gives the single
    // byte 255. The slash and the padding show that the standard alphabet is expected.
    auto bytes = CommandArgs::parse_call(R"({"cmd":"x","bytes":"AAEC/w=="})");
    ASSERT_TRUE(bytes.ok());
    EXPECT_TRUE(bytes.value().is_bytes());
    EXPECT_EQ(bytes.value().bytes(), (std::vector<std::uint8_t>{0, 1, 2, 255}));

    // In order: no text, JSON that is not an object, no name, a name that is not a string, a
    // payload that is not base64 (one character cannot make a byte), and an object left open.
    for (const char* bad : {"", "[]", "{}", R"({"cmd":5})", R"({"cmd":"x","bytes":"A"})", "{\"cmd\":\"x\""}) {
        EXPECT_FALSE(CommandArgs::parse_call(bad).ok()) << bad;
    }
}

TEST(CommandArgs, RequiredStringErrors) {
    struct Case {
        const char* message;
        const char* error;
    };
    // Arguments that are not an object count as having no keys, so "args":"text" gets the
    // missing-key text. A null under the key is present with the wrong type and gets a type error,
    // and a bytes payload has wording of its own. The texts are compared whole, so any change of
    // wording must be made here too.
    const Case cases[] = {
        {R"({"cmd":"tts_speak","args":{"lang":"fa"}})",
         "invalid args `text` for command `tts_speak`: command tts_speak missing required key text"},
        {R"({"cmd":"tts_speak","args":{"text":5}})",
         "invalid args `text` for command `tts_speak`: invalid type: integer `5`, expected a string"},
        {R"({"cmd":"tts_speak","args":{"text":null}})",
         "invalid args `text` for command `tts_speak`: invalid type: null, expected a string"},
        {R"({"cmd":"tts_speak","args":"text"})",
         "invalid args `text` for command `tts_speak`: command tts_speak missing required key text"},
        {R"({"cmd":"tts_speak","bytes":"AA=="})",
         "invalid args `text` for command `tts_speak`: command tts_speak expected a value for key text but the IPC "
         "call used a bytes payload"},
    };
    for (const auto& c : cases) {
        auto text = args_of(c.message).required_string("text");
        ASSERT_FALSE(text.ok()) << c.message;
        EXPECT_EQ(text.error(), c.error);
    }
    EXPECT_EQ(args_of(R"({"cmd":"c","args":{"text":"a\u00e9\ud83d\ude00"}})").required_string("text").value(),
              "a\xC3\xA9\xF0\x9F\x98\x80");
}

TEST(CommandArgs, OptionalValuesTreatAbsentAndNullAlike) {
    auto args = args_of(R"({"cmd":"c","args":{"lang":null,"rate":null,"extra":[1,2]}})");
    EXPECT_FALSE(args.optional_string("lang").value().has_value());
    EXPECT_FALSE(args.optional_string("missing").value().has_value());
    EXPECT_FALSE(args.optional_number("rate").value().has_value());

    // A number in quotes is not converted: "1.5" is refused as a string, while the bare 2 below
    // reads as 2.0.
    auto rate = args_of(R"({"cmd":"c","args":{"rate":"1.5"}})").optional_number("rate");
    ASSERT_FALSE(rate.ok());
    EXPECT_EQ(rate.error(), "invalid args `rate` for command `c`: invalid type: string \"1.5\", expected a number");
    EXPECT_EQ(*args_of(R"({"cmd":"c","args":{"rate":2}})").optional_number("rate").value(), 2.0);
}

TEST(CommandArgs, TotalIsANonNegativeIntegerLiteral) {
    struct Case {
        const char* total;
        std::optional<std::uint64_t> value;  // nullopt: refused
    };
    // The largest value, 18446744073709551615, must not pass through a double, which would round
    // it up to 2^64. 1.0 and 1e3 are whole in value but are refused for how they are written.
    const Case cases[] = {
        {"0", 0},
        {"4096", 4096},
        {"18446744073709551615", UINT64_MAX},
        {"null", std::nullopt},
        {"-1", std::nullopt},
        {"1.5", std::nullopt},
        {"1.0", std::nullopt},
        {"1e3", std::nullopt},
        {"\"10\"", std::nullopt},
        {"true", std::nullopt},
    };
    for (const auto& c : cases) {
        const std::string message = std::string(R"({"cmd":"kivro_update_begin","args":{"total":)") + c.total + "}}";
        auto total = args_of(message).optional_unsigned("total");
        // The null row has no value in the table, as the refused rows do, yet it must succeed as
        // an absent total. It is therefore picked out by its text before c.value is looked at.
        if (std::string_view(c.total) == "null") {
            ASSERT_TRUE(total.ok());
            EXPECT_FALSE(total.value().has_value());
        } else if (c.value) {
            ASSERT_TRUE(total.ok()) << c.total;
            EXPECT_EQ(*total.value(), *c.value);
        } else {
            ASSERT_FALSE(total.ok()) << c.total;
            // The compared text stops at "invalid " because what follows differs: "invalid value"
            // for a negative integer, "invalid type" for the others. The two checks after the loop
            // pin one of each in full.
            EXPECT_TRUE(total.error().starts_with("invalid args `total` for command `kivro_update_begin`: invalid "))
                << total.error();
        }
    }
    EXPECT_EQ(args_of(R"({"cmd":"b","args":{"total":-1}})").optional_unsigned("total").error(),
              "invalid args `total` for command `b`: invalid value: integer `-1`, expected a non-negative integer");
    EXPECT_EQ(args_of(R"({"cmd":"b","args":{"total":1.5}})").optional_unsigned("total").error(),
              "invalid args `total` for command `b`: invalid type: floating point `1.5`, expected a non-negative "
              "integer");
}

TEST(CommandArgs, MegabyteStringsComeThroughWhole) {
    // 1 << 20 is 1,048,576 characters, all of which must come back unchanged.
    const std::string data(1 << 20, 'Q');
    auto args = args_of(R"({"cmd":"c","args":{"data":")" + data + "\"}}");
    EXPECT_EQ(args.required_string("data").value(), data);
}

}  // namespace
}  // namespace webshell
