#include "webshell/core/startup/start_sequence.h"

#include "webshell/core/storage/app_storage.h"

namespace webshell {

Result<void> StartSequence::prepare() {
    const std::string& identifier = shell_.context().identity.identifier;
    steps_.prepare_environment();  // before the claim's thread exists
    // A later start asks: the application's own windows come to the front.
    instance_.begin(platform_, identifier, [this] { shell_.present_own_windows(); });
    // The toolkit's own start talks to the session bus (accessibility) and
    // would wait for a silent one without end: the start runs alone then,
    // and without that bus.
    if (instance_.session_bus_silent()) steps_.leave_session_bus();
    WEBSHELL_TRY(steps_.start_toolkit());
    // A later start only raises the running one's windows: it touches no
    // state, no file and no window of its own.
    if (!instance_.this_start_runs()) {
        another_start_runs_ = true;
        return {};
    }
    steps_.return_large_buffers();
    auto storage = open_app_storage(platform_.storage_files(), platform_.services().directories, identifier,
                                    platform_.program_name());
    shell_.state().manage(std::move(storage.remembered));
    WEBSHELL_TRY(steps_.start_engine(storage.folders));
    steps_.start_services();
    if (!shell_.context().default_icon.rgba.empty()) steps_.set_default_icon(shell_.context().default_icon);
    return {};
}

int StartSequence::run() {
    if (another_start_runs_) return 0;
    steps_.end_loop_on_signals(kEndingSignals, [handle = shell_.handle()](int signal_number) {
        handle->exit(status_after_signal(signal_number));
    });
    steps_.run_loop([this] { shell_.run_setup(); });
    // Downloads still running take their partial files with them.
    return shell_.finish();
}

}  // namespace webshell
