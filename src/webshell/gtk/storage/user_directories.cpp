/*
 * Looks up a base folder through GLib and gives nullopt when GLib has no usable answer, so callers
 * need not tell null from empty.
 */
#include "webshell/gtk/storage/user_directories.h"

#include <glib.h>

namespace webshell::gtk {
namespace {

// Copies the text, so the result does not depend on how long GLib keeps its own string. Null and
// "" both become nullopt.
std::optional<std::string> text(const char* value) {
    if (value == nullptr || *value == '\0') return std::nullopt;
    return std::string(value);
}

// GLib gives null for a special folder that is not set up, which `text` turns into nullopt; no
// other folder is put in its place.
std::optional<std::string> special(GUserDirectory which) { return text(g_get_user_special_dir(which)); }

}  // namespace

std::optional<std::string> user_directory(BaseDirectory which) {
    // GLib owns every string returned here.
    switch (which) {
        case BaseDirectory::home: return text(g_get_home_dir());
        case BaseDirectory::temp: return text(g_get_tmp_dir());
        case BaseDirectory::cache: return text(g_get_user_cache_dir());
        case BaseDirectory::config: return text(g_get_user_config_dir());
        case BaseDirectory::data: return text(g_get_user_data_dir());
        case BaseDirectory::download: return special(G_USER_DIRECTORY_DOWNLOAD);
        case BaseDirectory::document: return special(G_USER_DIRECTORY_DOCUMENTS);
        case BaseDirectory::picture: return special(G_USER_DIRECTORY_PICTURES);
        case BaseDirectory::video: return special(G_USER_DIRECTORY_VIDEOS);
        case BaseDirectory::audio: return special(G_USER_DIRECTORY_MUSIC);
        case BaseDirectory::desktop: return special(G_USER_DIRECTORY_DESKTOP);
        case BaseDirectory::public_share: return special(G_USER_DIRECTORY_PUBLIC_SHARE);
        case BaseDirectory::templates: return special(G_USER_DIRECTORY_TEMPLATES);
    }
    // Reached only by a value outside the cases above.
    return std::nullopt;
}

}  // namespace webshell::gtk
