#include <fcntl.h>
#include <sys/stat.h>

#include <cerrno>
#include <chrono>
#include <system_error>
#include <thread>

#include "os/process.h"
#include "update/installer_name.h"
#include "update/launch_plan.h"
#include "update/lossy_utf8.h"
#include "update/update_commands.h"
#include "update/update_dir.h"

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

}  // namespace

webshell::Result<std::string> update_install(UpdateSlot& slot, const webshell::AppHandlePtr& app,
                                             const InstallerVerifier& verify) {
    UpdateSession session;
    {
        auto guard = slot.lock();
        if (!guard) return std::move(guard).take_error();
        if (!guard.value().session()) return webshell::error("no download in progress");
        session = *guard.value().session();
    }

    auto dir = open_private_dir(dir_of(session.path));
    if (!dir) return std::move(dir).take_error();

    // This one descriptor is measured, verified and executed, so the bytes
    // that were checked are the bytes that run.
    const std::string name = name_of(session.path);
    UniqueFd file(::openat(dir.value().get(), name.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
    struct stat st {};
    if (!file || ::fstat(file.get(), &st) != 0 || !S_ISREG(st.st_mode) || st.st_size == 0 ||
        static_cast<uint64_t>(st.st_size) != session.received) {
        return webshell::error("incomplete download");
    }
    if (session.total != 0 && session.total != session.received) return webshell::error("size mismatch");

    const auto kind = kivro::signature::installer_kind_from_name(name);
    if (!kind) return webshell::error("unsupported installer kind");  // begin admits no such name
    if (auto verified = verify(file.get(), *kind); !verified) return std::move(verified).take_error();

    const LaunchPlan plan = launch_plan_for(*kind, session.path);
    kivro::os::Command command;
    command.program = plan.program;
    command.args = plan.args;
    command.null_output = true;
    if (plan.runs_file_itself) {
        // Written without execute rights; only the verified file gets them.
        if (::fchmod(file.get(), 0700) != 0) return webshell::error(system_error_text(errno));
        command.exec_fd = file.get();
    }
    if (auto started = kivro::os::start_detached(command); !started) return std::move(started).take_error();

    start_exit_timer(app);
    return lossy_utf8(session.path);
}

}  // namespace kivro::update
