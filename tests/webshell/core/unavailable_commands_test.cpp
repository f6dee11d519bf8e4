// Menu and tray commands answer that they are not available, whatever the
// arguments.
#include <gtest/gtest.h>

#include "call_router.h"
#include "webshell/core/unavailable_commands.h"

namespace webshell {
namespace {

TEST(UnavailableCommands, AnswerNotAvailableYet) {
    testing::OpenRouter open;
    register_unavailable_commands(open.router);
    for (const char* cmd : {"menu.new", "menu.set_as_window_menu", "tray.new",
                            "tray.set_attention"}) {
        const auto answer = open.call(cmd, R"({"id":"x","items":[1]})");
        EXPECT_FALSE(answer.ok) << cmd;
        EXPECT_EQ(answer.json, "\"command " + std::string(cmd) + " is not available yet\"");
    }
    EXPECT_EQ(open.call("menu.tray", "{}").json, "\"Command menu.tray not found\"");
}

}  // namespace
}  // namespace webshell
