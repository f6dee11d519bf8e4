#include "update/signature/installer_kind.h"

#include <array>
#include <utility>

namespace kivro::signature {
namespace {

char ascii_lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

bool ends_with_folded(std::string_view name, std::string_view ending) {
    if (name.size() < ending.size()) return false;
    std::string_view tail = name.substr(name.size() - ending.size());
    for (size_t i = 0; i < ending.size(); ++i)
        if (ascii_lower(tail[i]) != ending[i]) return false;
    return true;
}

constexpr std::array<std::pair<std::string_view, InstallerKind>, 4> kEndings{{
    {".exe", InstallerKind::Exe},
    {".msi", InstallerKind::Msi},
    {".appimage", InstallerKind::AppImage},
    {".deb", InstallerKind::Deb},
}};

}  // namespace

std::optional<InstallerKind> installer_kind_from_name(std::string_view file_name) {
    for (const auto& [ending, kind] : kEndings)
        if (ends_with_folded(file_name, ending)) return kind;
    return std::nullopt;
}

std::string_view installer_kind_name(InstallerKind kind) {
    switch (kind) {
        case InstallerKind::Exe: return "exe";
        case InstallerKind::Msi: return "msi";
        case InstallerKind::AppImage: return "appimage";
        case InstallerKind::Deb: return "deb";
    }
    return "unknown";
}

}  // namespace kivro::signature
