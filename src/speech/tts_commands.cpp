#include "speech/tts_commands.h"

#include <chrono>
#include <optional>

#include "os/child_process.h"
#include "os/process.h"
#include "speech/speech_rules.h"

namespace kivro::speech {
namespace {

const char* const kClient = "spd-say";

// The cancel run answers in milliseconds when the client works; one that
// hangs is killed after this, so the window never waits longer.
constexpr std::chrono::milliseconds kCancelLimit{1500};
// A speaking run that was cancelled ends by itself in a moment; one that
// does not is killed after this.
constexpr std::chrono::milliseconds kEndGrace{200};

// Set once by the first tts_available. Plain values, like the one speaking
// run below: every speech command runs on the one command thread.
bool availability_asked = false;
bool availability_known = false;

// The speaking run under way, if any: at most one at a time.
std::optional<os::ChildProcess> speaking;

// Whether "which" finds the client; any failure to run it counts as absent.
bool backend_present() {
    auto status = os::run_and_wait({"which", {kClient}, true});
    return status.ok() && status.value() == 0;
}

// The client's "-C", waited for within its limit; whatever happens is
// ignored. Its output is discarded.
void cancel_speech() {
    auto ignored = os::run_and_wait_for({kClient, {"-C"}, true}, kCancelLimit);
    (void)ignored;
}

// Ends the previous speaking run, if it has not ended by itself.
void end_speaking() {
    if (!speaking) return;
    speaking->end(kEndGrace);
    speaking.reset();
}

}  // namespace

bool tts_available() {
    if (!availability_asked) {
        availability_known = backend_present();
        availability_asked = true;
    }
    return availability_known;
}

webshell::Result<void> tts_speak(const std::string& text, const std::optional<std::string>& lang,
                                 std::optional<double> rate) {
    const float narrowed = narrow_rate(rate);
    if (!backend_present()) return webshell::error("no tts backend");
    const std::string spoken = take_scalars(text, kMaxSpokenScalars);
    if (is_blank(spoken)) return {};
    cancel_speech();
    end_speaking();
    // Not waited for: the run lasts as long as the speech.
    WEBSHELL_TRY_LET(run, os::ChildProcess::start({kClient, speaking_arguments(spoken, lang, narrowed), true}));
    speaking = std::move(run);
    return {};
}

void tts_stop() {
    if (backend_present()) cancel_speech();
    end_speaking();
}

}  // namespace kivro::speech
