#include <fcntl.h>
#include <sys/stat.h>

#include <cerrno>
#include <chrono>
#include <system_error>
#include <thread>

#include "os/process.h"
#include "update/handoff_dir.h"
#include "update/installer_name.h"
#include "update/launch_plan.h"
#include "update/session_file.h"
#include "update/update_commands.h"
#include "update/update_dir.h"
#include "webshell/core/text/utf8.h"

namespace kivro::update {
namespace {

constexpr std::chrono::milliseconds kExitDelay{900};

// Gives the installer time to start before the shell ends, so that it can
// replace the shell's files. The thread owns a copy of the handle and takes
// no lock.
void start_exit_timer(const webshell::AppHandlePtr& app) {
    try {
        std::thread([app] {
            std::this_thread::sleep_for(kExitDelay);
            app->exit(0);
        }).detach();
    } catch (const std::system_error&) {
        // No thread to wait on: the installer is already running and the page
        // expects the shell to end, so ask for the exit now. The exit goes
        // through the event loop, after this command's reply.
        app->exit(0);
    }
}

struct SessionFacts {
    std::string path;
    uint64_t total = 0;
    uint64_t received = 0;
    FileIdentity file;
};

}  // namespace

webshell::Result<std::string> update_install(UpdateSlot& slot, const webshell::AppHandlePtr& app,
                                             const InstallerVerifier& verify) {
    SessionFacts session;
    {
        WEBSHELL_TRY_LET(guard, slot.lock());
        if (guard.installed()) return webshell::error(kAlreadyInstalled);
        if (guard.checking()) return webshell::error(kBeingChecked);
        const auto& current = guard.session();
        if (!current) return webshell::error("no download in progress");
        session = {current->path, current->total, current->received, current->file};
        guard.checking() = true;
    }
    // However the install ends, the session is the other commands' again.
    struct CheckDone {
        UpdateSlot& slot;
        ~CheckDone() {
            if (auto guard = slot.lock()) guard.value().checking() = false;
        }
    } check_done{slot};

    const std::string dir_path = dir_of(session.path);
    WEBSHELL_TRY_LET(dir, open_private_dir(dir_path));

    // This one descriptor is measured, verified, moved out of the page's
    // reach and executed or handed on, so the bytes that were checked are the
    // bytes that run.
    const std::string name = name_of(session.path);
    webshell::UniqueFd file(::openat(dir.get(), name.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
    struct stat st {};
    if (!file || ::fstat(file.get(), &st) != 0 || !S_ISREG(st.st_mode) || st.st_size == 0 ||
        static_cast<uint64_t>(st.st_size) != session.received || !(identity_of(file.get()) == session.file)) {
        return webshell::error("incomplete download");
    }
    if (session.total != 0 && session.total != session.received) return webshell::error("size mismatch");

    const auto kind = kivro::signature::installer_kind_from_name(name);
    if (!kind) return webshell::error("unsupported installer kind");  // begin admits no such name
    WEBSHELL_TRY(verify(file.get(), *kind));

    // From here on the file is the installer's: no chunk or begin can reach
    // it, and it can no longer be written.
    const LaunchPlan unplaced = launch_plan_for(*kind, session.path);
    WEBSHELL_TRY_LET(place, move_out_of_reach(dir.get(), dir_path, name, file.get(), unplaced.runs_file_itself));

    const LaunchPlan plan = launch_plan_for(*kind, place.path);
    kivro::os::Command command;
    command.program = plan.program;
    command.args = plan.args;
    command.null_output = true;
    if (plan.runs_file_itself) command.exec_fd = file.get();
    if (auto started = kivro::os::start_detached(command); !started) {
        // Nothing runs from it: the session is over, and its file with it.
        remove_hand_off(place);
        if (auto guard = slot.lock()) guard.value().session().reset();
        return std::move(started).take_error();
    }

    {
        auto guard = slot.lock();
        if (guard) {
            guard.value().installed() = true;
            // The file now lives in the hand-off directory and stays there.
            if (auto& current = guard.value().session()) current->end.release();
        }
    }
    start_exit_timer(app);
    return webshell::text::repair_utf8(place.path);
}

}  // namespace kivro::update
