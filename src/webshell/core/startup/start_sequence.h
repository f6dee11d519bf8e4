// How the shell starts, for every backend in one order:
//   0. the environment the engine's processes inherit is settled;
//   1. the single-instance claim begins (on the backend's thread), and the
//      session bus takes its connection; a bus that says nothing within the
//      claim time is left for the whole run;
//   2. the toolkit starts, beside the rest of the claim;
//   3. the claim's answer: a later start asks the running one to raise its
//      windows and ends with 0, having read no state and made no window;
//   4. large buffers become their own mappings;
//   5. the application's folders and the remembered state, then the move of
//      an earlier version's website data (core/storage/app_storage.h);
//   6. the engine over those folders, with the extension, the page API's
//      settings and the local scheme;
//   7. the backend's services on the engine (downloads, ...);
//   8. the default window icon;
//   9. the ending signals (ending_signals.h), then the loop, whose first idle moment runs the
//      setup step; when the loop ends, the shell finishes (downloads
//      cancelled, values tidied) and the status is the one to exit with.
#pragma once

#include "webshell/core/native_platform.h"
#include "webshell/core/shell.h"
#include "webshell/core/startup/single_instance.h"
#include "webshell/core/startup/start_steps.h"

namespace webshell {

class StartSequence {
  public:
    StartSequence(Shell& shell, NativePlatform& platform, StartSteps& steps)
        : shell_(shell), platform_(platform), steps_(steps) {}

    // Steps 0 to 8. An error ends the start.
    Result<void> prepare();
    // Step 9 (nothing for a later start); returns the status to exit with.
    int run();

  private:
    Shell& shell_;
    NativePlatform& platform_;
    StartSteps& steps_;
    SingleInstance instance_;
    bool another_start_runs_ = false;
};

}  // namespace webshell
