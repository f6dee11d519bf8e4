// The texts a page reads when its call fails for the shell's own reasons.
#include <gtest/gtest.h>

#include <string>
#include <string_view>

#include "webshell/core/call_text.h"
#include "webshell/core/json_text.h"
#include "webshell/core/text/page_errors.h"

namespace webshell {
namespace {

// The web process sends these as JSON without the core's writer, by putting
// them in quotes: a character JSON would escape would break the answer.
TEST(PageErrors, TheWebProcessesTextsNeedNoEscaping) {
    for (const std::string_view text : {std::string_view(page_errors::kNoShellAnswer), kCallTooLarge}) {
        EXPECT_EQ(json::quote(text), "\"" + std::string(text) + "\"") << text;
    }
}

}  // namespace
}  // namespace webshell
