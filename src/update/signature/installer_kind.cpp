/*
 * Maps an installer's file name to its kind by the ending alone, and a kind to its short name; the
 * file itself is not opened.
 */
#include "update/signature/installer_kind.h"

#include <array>
#include <utility>

namespace kivro::signature {
namespace {

char ascii_lower(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

// `lower_suffix` must already be lower case, because only `text` is folded: "Setup.EXE" matches
// ".exe". A text equal to the suffix matches too.
bool ends_with_ignoring_case(std::string_view text, std::string_view lower_suffix) {
    if (text.size() < lower_suffix.size()) return false;
    const std::string_view tail = text.substr(text.size() - lower_suffix.size());
    for (size_t i = 0; i < tail.size(); ++i) {
        if (ascii_lower(tail[i]) != lower_suffix[i]) return false;
    }
    return true;
}

// No ending here is the tail of another, so at most one entry can match a name.
constexpr std::array<std::pair<std::string_view, InstallerKind>, 4> kEndings{{
    {".exe", InstallerKind::Exe},
    {".msi", InstallerKind::Msi},
    {".appimage", InstallerKind::AppImage},
    {".deb", InstallerKind::Deb},
}};

}  // namespace

std::optional<InstallerKind> installer_kind_from_name(std::string_view file_name) {
    for (const auto& [ending, kind] : kEndings) {
        if (ends_with_ignoring_case(file_name, ending)) return kind;
    }
    return std::nullopt;
}

std::string_view installer_kind_name(InstallerKind kind) {
    switch (kind) {
        case InstallerKind::Exe: return "exe";
        case InstallerKind::Msi: return "msi";
        case InstallerKind::AppImage: return "appimage";
        case InstallerKind::Deb: return "deb";
    }
    // Reached only by a value outside the enumerators. With no default label above, a compiler can
    // warn about a new kind that lacks a case.
    return "unknown";
}

}  // namespace kivro::signature
