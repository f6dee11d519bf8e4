#include "webshell/gtk/state_file.h"

#include <glib.h>

#include "handles/glib_handles.h"

namespace webshell::gtk {
namespace {

// The state is a few lines; anything far larger is not ours.
constexpr gsize kMaxStateBytes = 1 << 20;

}  // namespace

std::optional<std::string> StateFile::read() {
    gchar* raw = nullptr;
    gsize length = 0;
    GError* raw_error = nullptr;
    const gboolean ok = g_file_get_contents(path_.c_str(), &raw, &length, &raw_error);
    GCharPtr contents(raw);
    GErrorPtr failure(raw_error);
    if (!ok || length > kMaxStateBytes) return std::nullopt;
    return std::string(contents.get(), length);
}

Result<void> StateFile::replace(std::string_view text) {
    GError* raw_error = nullptr;
    // CONSISTENT: a temporary file beside the target, renamed over it;
    // DURABLE: flushed to disk before the rename.
    const gboolean ok = g_file_set_contents_full(
        path_.c_str(), text.data(), static_cast<gssize>(text.size()),
        static_cast<GFileSetContentsFlags>(G_FILE_SET_CONTENTS_CONSISTENT | G_FILE_SET_CONTENTS_DURABLE), 0600,
        &raw_error);
    GErrorPtr failure(raw_error);
    if (!ok) return error(failure ? failure->message : "cannot write " + path_);
    return {};
}

}  // namespace webshell::gtk
