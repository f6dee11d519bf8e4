#include "speech/tts_commands.h"

#include <chrono>
#include <optional>

#include "os/process.h"
#include "speech/speech_rules.h"

namespace kivro::speech {
namespace {

const char* const kClient = "spd-say";

// "which" answers at once; one that hangs counts as not finding the client.
constexpr std::chrono::milliseconds kProbeLimit{3000};
// The cancel run answers in milliseconds when the client works; one that
// hangs is killed after this.
constexpr std::chrono::milliseconds kCancelLimit{1500};
// A speaking run that was cancelled ends by itself in a moment; one that
// does not is killed after this.
constexpr std::chrono::milliseconds kEndGrace{200};

// Whether "which" finds the client in time; any failure counts as absent.
bool probe() {
    auto status = os::run_and_wait_for({"which", {kClient}, true}, kProbeLimit);
    return status.ok() && status.value() == 0;
}

// The client's "-C", waited for within its limit; whatever happens is
// ignored. Its output is discarded.
void cancel_speech() {
    auto ignored = os::run_and_wait_for({kClient, {"-C"}, true}, kCancelLimit);
    (void)ignored;
}

SpeechClient& shared_client() {
    static SpeechClient client;
    return client;
}

}  // namespace

bool SpeechClient::present() {
    if (!found_) found_ = probe();
    if (!first_answer_) first_answer_ = found_;
    return found_;
}

bool SpeechClient::available() {
    if (!first_answer_) present();
    return *first_answer_;
}

void SpeechClient::end_speaking() {
    if (!speaking_) return;
    speaking_->end(kEndGrace);
    speaking_.reset();
}

webshell::Result<void> SpeechClient::speak(const std::string& text, const std::optional<std::string>& lang,
                                           std::optional<double> rate) {
    const float narrowed = narrow_rate(rate);
    if (!present()) return webshell::error("no tts backend");
    const std::string spoken = take_scalars(text, kMaxSpokenScalars);
    if (is_blank(spoken)) return {};
    cancel_speech();
    end_speaking();
    // Not waited for: the run lasts as long as the speech.
    auto run = os::ChildProcess::start({kClient, speaking_arguments(spoken, lang, narrowed), true});
    if (!run) {
        // Gone since it was found, or broken: looked for again.
        found_ = probe();
        return webshell::error(found_ ? run.error() : "no tts backend");
    }
    speaking_ = std::move(run).value();
    return {};
}

void SpeechClient::stop() {
    if (present()) cancel_speech();
    end_speaking();
}

bool tts_available() { return shared_client().available(); }

webshell::Result<void> tts_speak(const std::string& text, const std::optional<std::string>& lang,
                                 std::optional<double> rate) {
    return shared_client().speak(text, lang, rate);
}

void tts_stop() { shared_client().stop(); }

}  // namespace kivro::speech
