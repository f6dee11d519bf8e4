/*
 * Looks a folder's short name up through GLib: five base names are compared first, then a table of
 * special folders is searched. An unknown name and a folder GLib has no path for both give
 * nullopt, so the caller cannot tell them apart.
 */
#include "webshell/gtk/user_directories.h"

#include <glib.h>

#include <array>

namespace webshell::gtk {
namespace {

struct SpecialDirectory {
    std::string_view name;
    GUserDirectory which;
};
constexpr std::array kSpecial{
    SpecialDirectory{"desktop", G_USER_DIRECTORY_DESKTOP},
    SpecialDirectory{"document", G_USER_DIRECTORY_DOCUMENTS},
    SpecialDirectory{"download", G_USER_DIRECTORY_DOWNLOAD},
    SpecialDirectory{"audio", G_USER_DIRECTORY_MUSIC},
    SpecialDirectory{"picture", G_USER_DIRECTORY_PICTURES},
    SpecialDirectory{"public", G_USER_DIRECTORY_PUBLIC_SHARE},
    SpecialDirectory{"template", G_USER_DIRECTORY_TEMPLATES},
    SpecialDirectory{"video", G_USER_DIRECTORY_VIDEOS},
};

// Copies the string, so the caller never holds GLib's memory; null and "" both become nullopt, so
// a returned path is never empty.
std::optional<std::string> text(const char* value) {
    if (value == nullptr || *value == '\0') return std::nullopt;
    return std::string(value);
}

}  // namespace

std::optional<std::string> user_directory(std::string_view name) {
    // GLib owns every string returned here.
    if (name == "home") return text(g_get_home_dir());
    if (name == "temp") return text(g_get_tmp_dir());
    if (name == "cache") return text(g_get_user_cache_dir());
    if (name == "config") return text(g_get_user_config_dir());
    if (name == "data") return text(g_get_user_data_dir());
    // Matching is exact: "video" reaches the last row, "Video" none.
    for (const auto& special : kSpecial)
        if (special.name == name) return text(g_get_user_special_dir(special.which));
    return std::nullopt;
}

}  // namespace webshell::gtk
