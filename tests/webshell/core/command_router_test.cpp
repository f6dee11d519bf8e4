// The router's promises: refused calls run nothing, unknown names get the
// not-found text, every call is answered once.
#include <gtest/gtest.h>

#include "webshell/core/command_router.h"

namespace webshell {
namespace {

struct Answer {
    bool ok = false;
    std::string json;
    int count = 0;
};

class RecordingResponder final : public Responder {
  public:
    explicit RecordingResponder(Answer& answer) : answer_(answer) {}
    void respond(bool ok, std::string json) override {
        answer_.ok = ok;
        answer_.json = std::move(json);
        ++answer_.count;
    }

  private:
    Answer& answer_;
};

class RouterTest : public ::testing::Test {
  protected:
    Answer call(std::string_view message, std::string origin = "https://panel.kivro.io") {
        Answer answer;
        router.route(message, Caller{std::move(origin), "main", "main"}, std::make_unique<RecordingResponder>(answer));
        return answer;
    }

    StateRegistry state;
    int handler_runs = 0;
    CommandRouter router{[](std::string_view command, const Caller& caller) -> Result<void> {
                             if (caller.origin == "https://panel.kivro.io") return {};
                             return error("command " + std::string(command) + " is not allowed for this page");
                         },
                         nullptr, state};
};

TEST_F(RouterTest, RefusedCallsRunNoCode) {
    router.set_handler([this](Invoke& call) {
        ++handler_runs;
        call.resolve_json("1");
        return true;
    });
    const Answer refused = call(R"({"cmd":"tts_speak","args":{}})", "https://evilkivro.io");
    EXPECT_FALSE(refused.ok);
    EXPECT_EQ(refused.json, "\"command tts_speak is not allowed for this page\"");
    EXPECT_EQ(handler_runs, 0);

    const Answer allowed = call(R"({"cmd":"tts_speak","args":{}})");
    EXPECT_TRUE(allowed.ok);
    EXPECT_EQ(handler_runs, 1);
}

TEST_F(RouterTest, UnhandledNamesGetTheNotFoundText) {
    router.set_handler([](Invoke&) { return false; });
    const Answer answer = call(R"({"cmd":"TTS_STOP","args":{}})");
    EXPECT_FALSE(answer.ok);
    EXPECT_EQ(answer.json, "\"Command TTS_STOP not found\"");
    EXPECT_EQ(answer.count, 1);
}

TEST_F(RouterTest, EveryCallIsAnsweredExactlyOnce) {
    router.add_builtin("twice", [](Invoke& call) {
        call.resolve_json("1");
        call.reject("again");
    });
    router.add_builtin("never", [](Invoke&) {});
    const Answer twice = call(R"({"cmd":"twice"})");
    EXPECT_EQ(twice.count, 1);
    EXPECT_TRUE(twice.ok);

    const Answer never = call(R"({"cmd":"never"})");
    EXPECT_EQ(never.count, 1);
    EXPECT_FALSE(never.ok);

    const Answer malformed = call("not json");
    EXPECT_EQ(malformed.count, 1);
    EXPECT_EQ(malformed.json, "\"malformed command call\"");
}

}  // namespace
}  // namespace webshell
