#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "update/base64.h"
#include "update/progress.h"
#include "update/session_file.h"
#include "update/update_commands.h"
#include "update/update_dir.h"

namespace kivro::update {
namespace {

// Cuts a file back to `size`. Best effort: the write's own error is what the
// page hears, whether or not this succeeds.
void cut_back(int fd, off_t size) {
    if (::ftruncate(fd, size) != 0) return;
}

// Appends all of `bytes` to the session's file, which must already exist and
// still be the file begin made. On any failure the file is cut back to the
// size it had before, so that the same piece can be sent again.
webshell::Result<void> append_to(const UpdateSession& session, std::string_view bytes) {
    WEBSHELL_TRY_LET(dir, open_private_dir(dir_of(session.path)));

    // Not blocking: whatever is at the name must not hold the loop up.
    const std::string name = name_of(session.path);
    webshell::UniqueFd file(
        ::openat(dir.get(), name.c_str(), O_WRONLY | O_APPEND | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
    if (!file) return webshell::error(system_error_text(errno));
    struct stat st {};
    if (::fstat(file.get(), &st) != 0) return webshell::error(system_error_text(errno));
    if (!(identity_of(file.get()) == session.file)) return webshell::error("installer file was replaced");
    const off_t before = st.st_size;

    int failure = 0;
    while (!bytes.empty()) {
        const ssize_t n = ::write(file.get(), bytes.data(), bytes.size());
        if (n < 0) {
            if (errno == EINTR) continue;
            failure = errno;
            break;
        }
        bytes.remove_prefix(static_cast<size_t>(n));
    }
    if (failure != 0) {
        cut_back(file.get(), before);
        return webshell::error(system_error_text(failure));
    }
    // A failed close can be the first report of a failed write; the file is
    // then opened once more to cut it back.
    if (::close(file.release()) != 0) {
        const int err = errno;
        webshell::UniqueFd again(::openat(dir.get(), name.c_str(), O_WRONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
        if (again && identity_of(again.get()) == session.file) cut_back(again.get(), before);
        return webshell::error(system_error_text(err));
    }
    return {};
}

}  // namespace

webshell::Result<uint64_t> update_chunk(UpdateSlot& slot, std::string_view data, webshell::AppHandle& app) {
    WEBSHELL_TRY_LET(decoded, decode_base64(data));

    uint64_t received = 0;
    uint64_t total = 0;
    {
        WEBSHELL_TRY_LET(guard, slot.lock());
        if (guard.installed()) return webshell::error(kAlreadyInstalled);
        if (guard.checking()) return webshell::error(kBeingChecked);
        auto& session = guard.session();
        if (!session) return webshell::error("no download in progress");
        // Nothing is written past the size the page announced.
        if (session->total != 0 && decoded.size() > session->total - std::min(session->total, session->received)) {
            return webshell::error(kPastTotal);
        }

        WEBSHELL_TRY(append_to(*session, decoded));
        session->received += decoded.size();
        received = session->received;
        total = session->total;
    }
    decoded = std::string();  // the bytes live only in the file from here on

    // The page learns of the progress before it gets the reply; a lost event
    // does not undo a successful append.
    (void)app.emit(kProgressEvent, progress_payload(received, total));
    return received;
}

}  // namespace kivro::update
