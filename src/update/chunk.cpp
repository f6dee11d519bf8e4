#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

#include "update/base64.h"
#include "update/progress.h"
#include "update/update_commands.h"
#include "update/update_dir.h"

namespace kivro::update {
namespace {

// Appends all of `bytes` to the session's file, which must already exist.
webshell::Result<void> append_to(const std::string& path, std::string_view bytes) {
    auto dir = open_private_dir(dir_of(path));
    if (!dir) return std::move(dir).take_error();

    UniqueFd file(::openat(dir.value().get(), name_of(path).c_str(), O_WRONLY | O_APPEND | O_NOFOLLOW | O_CLOEXEC));
    if (!file) return webshell::error(system_error_text(errno));

    while (!bytes.empty()) {
        const ssize_t n = ::write(file.get(), bytes.data(), bytes.size());
        if (n < 0) {
            if (errno == EINTR) continue;
            return webshell::error(system_error_text(errno));
        }
        bytes.remove_prefix(static_cast<size_t>(n));
    }
    // A failed close can be the first report of a failed write.
    if (!file.close()) return webshell::error(system_error_text(errno));
    return {};
}

}  // namespace

webshell::Result<uint64_t> update_chunk(UpdateSlot& slot, std::string_view data, webshell::AppHandle& app) {
    auto decoded = decode_base64(data);
    if (!decoded) return std::move(decoded).take_error();

    uint64_t received = 0;
    uint64_t total = 0;
    {
        auto guard = slot.lock();
        if (!guard) return std::move(guard).take_error();
        auto& session = guard.value().session();
        if (!session) return webshell::error("no download in progress");

        if (auto appended = append_to(session->path, decoded.value()); !appended) {
            return std::move(appended).take_error();
        }
        session->received += decoded.value().size();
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
