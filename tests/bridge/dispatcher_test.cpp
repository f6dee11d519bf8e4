// The dispatcher between the router and the commands: exact names, every
// argument read (and refused) before a command runs, the update slot taken
// from the state registry. The commands are recording stand-ins here; the
// real speech and update commands are driven end to end in tests/e2e.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "bridge/dispatcher.h"
#include "webshell/core/command_router.h"

namespace kivro::bridge {
namespace {

struct Answer {
    bool ok = false;
    std::string json;
};

class RecordingResponder final : public webshell::Responder {
  public:
    explicit RecordingResponder(Answer& answer) : answer_(answer) {}
    void respond(bool ok, std::string json) override { answer_ = {ok, std::move(json)}; }

  private:
    Answer& answer_;
};

class NoApp final : public webshell::AppHandle {
  public:
    bool emit(std::string_view, std::string) override { return true; }
    void exit(int) override {}
};

class DispatcherTest : public ::testing::Test {
  protected:
    DispatcherTest() { register_commands(router, recording_commands()); }

    CommandSet recording_commands() {
        CommandSet c;
        c.tts_available = [this] {
            runs.push_back("tts_available");
            return true;
        };
        c.tts_speak = [this](const std::string& text, const std::optional<std::string>& lang,
                             std::optional<double> rate) -> webshell::Result<void> {
            runs.push_back("tts_speak " + text + " " + lang.value_or("-") + " " +
                           (rate ? std::to_string(*rate) : std::string("-")));
            return {};
        };
        c.tts_stop = [this] { runs.push_back("tts_stop"); };
        c.update_begin = [this](update::UpdateSlot&, std::string_view filename, std::optional<std::uint64_t> total) {
            runs.push_back("begin " + std::string(filename) + " " + (total ? std::to_string(*total) : "-"));
            return webshell::Result<std::string>(std::string("/tmp/x"));
        };
        c.update_chunk = [this](update::UpdateSlot&, std::string_view data, webshell::AppHandle&) {
            runs.push_back("chunk " + std::string(data));
            return webshell::Result<std::uint64_t>(std::uint64_t{3});
        };
        c.update_install = [this](update::UpdateSlot&, const webshell::AppHandlePtr&) {
            runs.push_back("install");
            return webshell::Result<std::string>(webshell::error("refused"));
        };
        return c;
    }

    Answer call(std::string_view message) {
        Answer answer;
        router.route(message, webshell::Caller{"https://panel.kivro.io", "main", "main"},
                     std::make_unique<RecordingResponder>(answer));
        return answer;
    }

    std::vector<std::string> runs;
    webshell::StateRegistry state;
    webshell::CommandRouter router{[](std::string_view, const webshell::Caller&) -> webshell::Result<void> { return {}; },
                                   std::make_shared<NoApp>(), state};
};

TEST_F(DispatcherTest, CallsEachCommandWithItsArguments) {
    state.manage(std::make_shared<update::UpdateSlot>());
    struct Case {
        const char* message;
        bool ok;
        const char* reply;
        const char* run;
    };
    const Case cases[] = {
        {R"({"cmd":"tts_available","args":{}})", true, "true", "tts_available"},
        {R"({"cmd":"tts_speak","args":{"text":"salam","lang":"fa","rate":1.5}})", true, "null",
         "tts_speak salam fa 1.500000"},
        {R"({"cmd":"tts_speak","args":{"text":"hi","lang":null}})", true, "null", "tts_speak hi - -"},
        {R"({"cmd":"tts_stop"})", true, "null", "tts_stop"},
        {R"({"cmd":"kivro_update_begin","args":{"filename":"a.deb","total":10}})", true, "\"/tmp/x\"",
         "begin a.deb 10"},
        {R"({"cmd":"kivro_update_begin","args":{"filename":"a.deb"}})", true, "\"/tmp/x\"", "begin a.deb -"},
        {R"({"cmd":"kivro_update_chunk","args":{"data":"QUJD"}})", true, "3", "chunk QUJD"},
        {R"({"cmd":"kivro_update_install","args":{}})", false, "\"refused\"", "install"},
    };
    for (const auto& c : cases) {
        runs.clear();
        const auto answer = call(c.message);
        EXPECT_EQ(answer.ok, c.ok) << c.message;
        EXPECT_EQ(answer.json, c.reply) << c.message;
        EXPECT_EQ(runs, std::vector<std::string>{c.run}) << c.message;
    }
}

TEST_F(DispatcherTest, BadArgumentsAndMissingStateRunNothing) {
    struct Case {
        const char* message;
        const char* reply;
    };
    const Case cases[] = {
        {R"({"cmd":"tts_speak","args":{"text":"hi","rate":"fast"}})",
         R"("invalid args `rate` for command `tts_speak`: invalid type: string \"fast\", expected a number")"},
        {R"({"cmd":"kivro_update_begin","args":{"filename":"a.deb","total":1.0}})",
         R"("invalid args `total` for command `kivro_update_begin`: invalid type: floating point `1`, expected a non-negative integer")"},
        {R"({"cmd":"kivro_update_begin","args":{"filename":"a.deb","total":18446744073709551616}})",
         R"("invalid args `total` for command `kivro_update_begin`: invalid value: integer `18446744073709551616`, expected a non-negative integer")"},
        {R"({"cmd":"kivro_update_chunk","bytes":"AA=="})",
         R"("invalid args `data` for command `kivro_update_chunk`: command kivro_update_chunk expected a value for key data but the IPC call used a bytes payload")"},
        // No update slot registered yet.
        {R"({"cmd":"kivro_update_chunk","args":{"data":"QUJD"}})",
         R"("state not managed for field `slot` on command `kivro_update_chunk`")"},
        {R"({"cmd":"kivro_update_install","args":{}})",
         R"("state not managed for field `slot` on command `kivro_update_install`")"},
        {R"({"cmd":"TTS_STOP","args":{}})", R"("Command TTS_STOP not found")"},
        {R"({"cmd":" tts_stop","args":{}})", R"("Command  tts_stop not found")"},
    };
    for (const auto& c : cases) {
        const auto answer = call(c.message);
        EXPECT_FALSE(answer.ok) << c.message;
        EXPECT_EQ(answer.json, c.reply) << c.message;
    }
    EXPECT_TRUE(runs.empty());
}

TEST(Dispatcher, CommandsThePlatformLeavesUnboundAreNotServed) {
    webshell::StateRegistry state;
    webshell::CommandRouter router([](std::string_view, const webshell::Caller&) -> webshell::Result<void> { return {}; },
                                   nullptr, state);
    CommandSet only_stop;
    only_stop.tts_stop = [] {};
    register_commands(router, std::move(only_stop));
    Answer answer;
    router.route(R"({"cmd":"tts_speak","args":{"text":"hi"}})", webshell::Caller{"https://panel.kivro.io", "main", "main"},
                 std::make_unique<RecordingResponder>(answer));
    EXPECT_EQ(answer.json, R"("Command tts_speak not found")");
    router.route(R"({"cmd":"tts_stop"})", webshell::Caller{"https://panel.kivro.io", "main", "main"},
                 std::make_unique<RecordingResponder>(answer));
    EXPECT_TRUE(answer.ok);
}

}  // namespace
}  // namespace kivro::bridge
