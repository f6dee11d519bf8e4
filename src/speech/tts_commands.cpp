#include "speech/tts_commands.h"

#include "os/process.h"
#include "speech/speech_rules.h"

namespace kivro::speech {
namespace {

const char* const kClient = "spd-say";

// Set once by the first tts_available. Plain values: every speech command runs
// on the one command thread.
bool availability_asked = false;
bool availability_known = false;

// Whether "which" finds the client; any failure to run it counts as absent.
bool backend_present() {
    auto status = os::run_and_wait({"which", {kClient}, true});
    return status.ok() && status.value() == 0;
}

// The client's "-C", waited for; whatever happens is ignored. Its output is
// left as the shell's own.
void cancel_speech() {
    auto ignored = os::run_and_wait({kClient, {"-C"}, false});
    (void)ignored;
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
    // Detached: the run lasts as long as the speech and is never waited for.
    return os::start_detached({kClient, speaking_arguments(spoken, lang, narrowed), true});
}

void tts_stop() {
    if (backend_present()) cancel_speech();
}

}  // namespace kivro::speech
