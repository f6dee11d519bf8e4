// The speech commands: text-to-speech through the system's speech client
// "spd-say", found with "which". All three run on the command thread.
#pragma once

#include <optional>
#include <string>

#include "webshell/core/result.h"

namespace kivro::speech {

// Whether the speech client can be found. The first call probes and the answer
// holds for the life of the process.
bool tts_available();

// Cancels what the client is saying and starts it on the first 400 characters
// of `text`, without waiting for the speech. `lang` absent: no language is
// passed; `rate` absent: 1.0. Fails with "no tts backend" when the client is
// not found, or with the system's text when it cannot be started.
webshell::Result<void> tts_speak(const std::string& text, const std::optional<std::string>& lang,
                                 std::optional<double> rate);

// Cancels what the client is saying; does nothing when it is not found.
void tts_stop();

}  // namespace kivro::speech
