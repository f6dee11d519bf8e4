// The speech commands: text-to-speech through the system's speech client
// "spd-say", found with "which". Each call blocks for a moment (the probe
// and the cancel run are waited for, each within a limit), so the shell runs
// them off its loop, one at a time and in order.
#pragma once

#include <optional>
#include <string>

#include "os/child_process.h"
#include "webshell/core/result.h"

namespace kivro::speech {

// One speech client's state: whether it was found, and its speaking run.
// Not for concurrent use; calls one after the other from any thread.
class SpeechClient {
  public:
    // Whether the client can be found. The first call probes and its answer
    // holds for the life of the object.
    bool available();

    // Cancels what the client is saying and starts it on the first 400
    // characters of `text`, without waiting for the speech. `lang` absent:
    // no language is passed; `rate` absent: 1.0. Fails with "no tts backend"
    // when the client is not found, or with the system's text when it cannot
    // be started.
    webshell::Result<void> speak(const std::string& text, const std::optional<std::string>& lang,
                                 std::optional<double> rate);

    // Cancels what the client is saying; does nothing when it is not found.
    void stop();

  private:
    // The client is looked for once; again only after it was not found or
    // could not be started.
    bool present();
    void end_speaking();

    std::optional<bool> first_answer_;          // what available() says
    bool found_ = false;                        // the last probe found it, and it started since
    std::optional<os::ChildProcess> speaking_;  // at most one at a time
};

// The process's one client, for the shell's commands.
bool tts_available();
webshell::Result<void> tts_speak(const std::string& text, const std::optional<std::string>& lang,
                                 std::optional<double> rate);
void tts_stop();

}  // namespace kivro::speech
