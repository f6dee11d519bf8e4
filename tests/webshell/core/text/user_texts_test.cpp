// The one table of the shell's own texts: its language rule.
#include <gtest/gtest.h>

#include "webshell/core/text/user_texts.h"

namespace webshell {
namespace {

TEST(UserTexts, PersianOnlyForAPersianLocale) {
    struct Case {
        const char* locale;
        Language language;
    } cases[] = {
        {"fa_IR.UTF-8", Language::persian}, {"fa", Language::persian},        {"fa@latin", Language::persian},
        {"en_US.UTF-8", Language::english},  {"C.UTF-8", Language::english},   {"C", Language::english},
        {"fan", Language::english},          {"", Language::english},
    };
    for (const auto& c : cases) EXPECT_EQ(user_language(c.locale), c.language) << c.locale;
}

}  // namespace
}  // namespace webshell
