// The router's promises: refused calls run nothing, unknown names get the
// not-found text, every call is answered once, oversized calls are not read.
#include <gtest/gtest.h>

#include "webshell/core/command_router.h"

namespace webshell {
namespace {

struct Answer {
    bool ok = false;
    std::string json;
    int count = 0;
};

// The router takes ownership of the responder, so the answer is written through a reference to an
// object the test keeps and can read after the responder is gone.
class RecordingResponder final : public Responder {
  public:
    explicit RecordingResponder(Answer& answer) : answer_(answer) {}
    void respond(bool ok, std::string json) override {
        answer_.ok = ok;
        answer_.json = std::move(json);
        // Counted rather than flagged, so that a second answer would show up as 2.
        ++answer_.count;
    }

  private:
    Answer& answer_;
};

class RouterTest : public ::testing::Test {
  protected:
    // The responder refers to the local answer, so a handler used with this helper must answer, or
    // drop its call, before route returns. One that kept the call for later would write into an
    // object that no longer exists.
    Answer call(std::string_view message, std::string origin = "https://panel.kivro.io") {
        Answer answer;
        router.route(message, Caller{std::move(origin), "main", "main"}, std::make_unique<RecordingResponder>(answer));
        return answer;
    }

    StateRegistry state;
    int handler_runs = 0;
    // The whole origin is compared, and the error text becomes the page's answer as a JSON string.
    // The state above is declared first because the router is built with it.
    CommandRouter router{[](std::string_view command, const Caller& caller) -> Result<void> {
                             if (caller.origin == "https://panel.kivro.io") return {};
                             return error("command " + std::string(command) + " is not allowed for this page");
                         },
                         nullptr, state};
};

TEST_F(RouterTest, RefusedCallsRunNoCode) {
    router.add("tts_speak", [this](const Invoke&) -> Result<std::uint64_t> {
        ++handler_runs;
        return 1;
    });
    // This origin ends in "kivro.io" without being a subdomain of it, so a rule that only compared
    // endings would let it through.
    const Answer refused = call(R"({"cmd":"tts_speak","args":{}})", "https://evilkivro.io");
    EXPECT_FALSE(refused.ok);
    EXPECT_EQ(refused.json, "\"command tts_speak is not allowed for this page\"");
    EXPECT_EQ(handler_runs, 0);

    const Answer allowed = call(R"({"cmd":"tts_speak","args":{}})");
    EXPECT_TRUE(allowed.ok);
    EXPECT_EQ(handler_runs, 1);
}

TEST_F(RouterTest, UnhandledNamesGetTheNotFoundText) {
    router.add("tts_stop", [](const Invoke&) -> Result<void> { return {}; });
    // Names are matched by case: tts_stop is registered, TTS_STOP is not, and the answer repeats
    // the name as the page wrote it.
    const Answer answer = call(R"({"cmd":"TTS_STOP","args":{}})");
    EXPECT_FALSE(answer.ok);
    EXPECT_EQ(answer.json, "\"Command TTS_STOP not found\"");
    EXPECT_EQ(answer.count, 1);
}

TEST_F(RouterTest, EveryCallIsAnsweredExactlyOnce) {
    // The first answer stands: the page gets the resolve, and the reject after it changes neither
    // ok nor the count.
    router.add_raw("twice", [](Invoke& call) {
        call.resolve_json("1");
        call.reject("again");
    });
    // A handler that returns without answering must not leave the page waiting, so the call is
    // answered for it as a failure.
    router.add_raw("never", [](Invoke&) {});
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

TEST_F(RouterTest, CallsAboveTheSizeLimitAreRefusedUnread) {
    router.add("big", [this](const Invoke&) -> Result<std::uint64_t> {
        ++handler_runs;
        return 1;
    });
    // A well-formed call of exactly `size` bytes.
    auto call_of_size = [](std::size_t size) {
        // The padding fills what head and tail leave: with 28 and 3 characters, a size of 100 gets
        // 69 x's. A size below 31 would wrap around, as the subtraction is unsigned.
        const std::string head = R"({"cmd":"big","args":{"pad":")", tail = R"("}})";
        return head + std::string(size - head.size() - tail.size(), 'x') + tail;
    };
    // The limit itself is still allowed; one byte more is refused.
    const Answer at_limit = call(call_of_size(kMaxCallText));
    EXPECT_TRUE(at_limit.ok);
    EXPECT_EQ(handler_runs, 1);

    const Answer over = call(call_of_size(kMaxCallText + 1));
    EXPECT_FALSE(over.ok);
    EXPECT_EQ(over.json, "\"command call too large\"");
    EXPECT_EQ(over.count, 1);
    // Still 1 from the call at the limit, so the oversized call never reached the handler.
    EXPECT_EQ(handler_runs, 1);

    // Not even read: a text of garbage that size gets the same answer.
    EXPECT_EQ(call(std::string(kMaxCallText + 1, '{')).json, "\"command call too large\"");
}

}  // namespace
}  // namespace webshell
