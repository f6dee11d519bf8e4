// The speech commands driving the real client, server and synthesizer. The
// sound goes to a private sound server (speech_services.h) whose null sink's
// monitor is recorded and measured with sox, because the client's exit status
// says nothing about whether anything was heard. The speech server runs with
// its default idle timeout, so a client that disconnects early is cut off
// here just as on a desktop.
#include "speech/tts_commands.h"

#include <gtest/gtest.h>

#include <chrono>
#include <optional>
#include <string>
#include <thread>

#include "speech_services.h"

namespace kivro::speech {
namespace {

using namespace std::chrono_literals;
using testing::Sound;
using testing::SpeechServices;
using Recording = SpeechServices::Recording;

class RealSpeech : public ::testing::Test {
  protected:
    static void SetUpTestSuite() { services_ = new SpeechServices; }
    static void TearDownTestSuite() {
        delete services_;
        services_ = nullptr;
    }
    void SetUp() override {
        ASSERT_TRUE(services_->sound_server_ready())
            << "the private sound server did not start: " << services_->sound_server_log();
        ASSERT_TRUE(tts_available()) << "spd-say is not installed";
    }
    static int running_clients() { return services_->running_clients(); }
    static bool await_clients_gone(std::chrono::seconds limit) { return services_->await_clients_gone(limit); }
    static bool await_client_running() { return services_->await_client_running(std::chrono::seconds(2)); }

    static inline SpeechServices* services_ = nullptr;
};

// About 24 s of speech at rate 0.8, under the 400-character cut.
const std::string kLongText =
    "The speech test reads this passage from the first word to the last, so that a server which shuts down early "
    "is noticed at once. The whole passage lasts well beyond the few seconds after which an idle speech server "
    "gives up. If the recording ends before this sentence, something stopped the voice too soon. At the final "
    "line, the test compares the sound it heard with the length it expected.";

TEST_F(RealSpeech, LongTextIsSpokenToItsEnd) {
    Recording rec(*services_, "long");
    const auto start = std::chrono::steady_clock::now();
    auto r = tts_speak(kLongText, "en-US", 0.8);
    ASSERT_TRUE(r.ok()) << r.error();
    // The call returned while the client is still speaking.
    EXPECT_TRUE(await_client_running());
    EXPECT_EQ(running_clients(), 1);
    ASSERT_TRUE(await_clients_gone(90s));
    // Listen for a fixed window longer than the speech, whenever the client
    // left: the server may go on speaking after that.
    std::this_thread::sleep_until(start + 30s);
    Sound sound = rec.finish();
    // Measured at 24.5 s; a server that quits 5 s after the client left would
    // stop it near 5 s.
    EXPECT_GT(sound.seconds, 20.0);
    EXPECT_GT(sound.rms, 0.02);
}

TEST_F(RealSpeech, StopCutsALongUtteranceShort) {
    Recording rec(*services_, "stopped");
    ASSERT_TRUE(tts_speak(kLongText, "en-US", 0.8).ok());
    std::this_thread::sleep_for(3s);
    tts_stop();
    // A waiting client returns once its speech was cancelled.
    EXPECT_TRUE(await_clients_gone(10s));
    std::this_thread::sleep_for(1s);
    Sound sound = rec.finish();
    EXPECT_GT(sound.seconds, 1.0);  // it did speak before the stop
    EXPECT_LT(sound.seconds, 6.0);  // and not the whole 24 s
}

TEST_F(RealSpeech, PersianTextIsSpokenAsPersian) {
    Recording rec(*services_, "persian");
    const std::string text =
        "\xd8\xb3\xd9\x84\xd8\xa7\xd9\x85\xd8\x8c \xd8\xa7\xdb\x8c\xd9\x86 \xdb\x8c\xda\xa9 "
        "\xd8\xa2\xd8\xb2\xd9\x85\xd8\xa7\xdb\x8c\xd8\xb4 \xd8\xa8\xd8\xb1\xd8\xa7\xdb\x8c "
        "\xd8\xae\xd9\x88\xd8\xa7\xd9\x86\xd8\xaf\xd9\x86 \xd9\x85\xd8\xaa\xd9\x86 "
        "\xd9\x81\xd8\xa7\xd8\xb1\xd8\xb3\xdb\x8c \xd8\xa7\xd8\xb3\xd8\xaa.";  // a plain Persian sentence
    ASSERT_TRUE(tts_speak(text, "fa-IR", std::nullopt).ok());
    EXPECT_TRUE(await_client_running());
    ASSERT_TRUE(await_clients_gone(60s));
    std::this_thread::sleep_for(500ms);
    Sound sound = rec.finish();
    // Spoken as Persian it lasts about 3.7 s; read out as letter names by an
    // English voice, 24.5 s.
    EXPECT_GT(sound.seconds, 1.0);
    EXPECT_LT(sound.seconds, 8.0);
}

TEST_F(RealSpeech, TextStartingWithADashIsSpoken) {
    Recording rec(*services_, "dash");
    // Taken as options, this would print the client's usage and say nothing.
    ASSERT_TRUE(tts_speak("-r 100 hello world", "en", std::nullopt).ok());
    EXPECT_TRUE(await_client_running());
    ASSERT_TRUE(await_clients_gone(30s));
    std::this_thread::sleep_for(500ms);
    Sound sound = rec.finish();
    EXPECT_GT(sound.seconds, 0.5);
    EXPECT_GT(sound.rms, 0.02);
}

}  // namespace
}  // namespace kivro::speech
