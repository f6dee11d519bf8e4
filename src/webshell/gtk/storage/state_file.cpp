#include "webshell/gtk/storage/state_file.h"

#include <fcntl.h>
#include <glib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

#include "handles/glib_handles.h"
#include "handles/posix_handles.h"
#include "webshell/core/text/user_texts.h"

namespace webshell::gtk {
namespace {

// The core's limit (StateStorage), in the file system's terms.
constexpr off_t kMaxFileBytes = static_cast<off_t>(kMaxStateBytes);

}  // namespace

std::optional<std::string> StateFile::read() {
    // As the core's StateStorage says: never waits and never follows a link,
    // so a FIFO, a device or a link put in the file's place reads as nothing
    // remembered at once (the next change replaces it with a file of our own).
    UniqueFd fd(::open(path_.c_str(), O_RDONLY | O_NONBLOCK | O_NOFOLLOW | O_CLOEXEC | O_NOCTTY));
    if (!fd) return std::nullopt;
    struct stat info {};
    if (::fstat(fd.get(), &info) != 0 || !S_ISREG(info.st_mode) || info.st_size > kMaxFileBytes) return std::nullopt;
    // Read to the limit, not to the size seen: the file may grow meanwhile.
    std::string text(static_cast<std::size_t>(info.st_size) + 1, '\0');
    std::size_t filled = 0;
    while (filled < text.size()) {
        const ssize_t got = ::read(fd.get(), text.data() + filled, text.size() - filled);
        if (got < 0 && errno == EINTR) continue;
        if (got < 0) return std::nullopt;
        if (got == 0) break;
        filled += static_cast<std::size_t>(got);
        if (filled > kMaxStateBytes) return std::nullopt;
        if (filled == text.size()) text.resize(std::min(text.size() * 2, kMaxStateBytes + 1));
    }
    text.resize(filled);
    return text;
}

Result<void> StateFile::replace(std::string_view text) {
    GError* raw_error = nullptr;
    // CONSISTENT: a temporary file beside the target, renamed over it;
    // DURABLE: flushed to disk before the rename.
    const gboolean ok = g_file_set_contents_full(
        path_.c_str(), text.data(), static_cast<gssize>(text.size()),
        static_cast<GFileSetContentsFlags>(G_FILE_SET_CONTENTS_CONSISTENT | G_FILE_SET_CONTENTS_DURABLE),
        static_cast<int>(kStateFileMode),
        &raw_error);
    GErrorPtr failure(raw_error);
    if (!ok) return error(failure ? std::string(failure->message) : desktop_texts::cannot_write_file(path_));
    return {};
}

}  // namespace webshell::gtk
