#include "update/installer_name.h"

#include <array>
#include <utility>

namespace kivro::update {
namespace {

bool kept(char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' || c == '.' ||
           c == '_';
}

char ascii_lower(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

bool ends_with_ignoring_case(std::string_view text, std::string_view lower_suffix) {
    if (text.size() < lower_suffix.size()) return false;
    const std::string_view tail = text.substr(text.size() - lower_suffix.size());
    for (size_t i = 0; i < tail.size(); ++i) {
        if (ascii_lower(tail[i]) != lower_suffix[i]) return false;
    }
    return true;
}

constexpr std::array<std::pair<std::string_view, InstallerKind>, 4> kEndings{{
    {".exe", InstallerKind::Exe},
    {".msi", InstallerKind::Msi},
    {".appimage", InstallerKind::AppImage},
    {".deb", InstallerKind::Deb},
}};

}  // namespace

std::optional<InstallerKind> installer_kind_of(std::string_view name) {
    for (const auto& [ending, kind] : kEndings) {
        if (ends_with_ignoring_case(name, ending)) return kind;
    }
    return std::nullopt;
}

webshell::Result<InstallerName> installer_name_from(std::string_view filename) {
    // Only the last component counts, whichever separator the page used, so
    // no name can climb out of the update directory.
    const size_t cut = filename.find_last_of("/\\");
    const std::string_view last = (cut == std::string_view::npos) ? filename : filename.substr(cut + 1);

    std::string name;
    name.reserve(last.size());
    for (char c : last) {
        if (kept(c)) name.push_back(c);
    }

    const size_t first = name.find_first_not_of('.');
    if (first == std::string::npos) {
        name.clear();
    } else {
        name.erase(name.find_last_not_of('.') + 1);
        name.erase(0, first);
    }

    if (name.empty() || name.size() > kMaxInstallerNameLength) return webshell::error("bad installer name");

    const auto kind = installer_kind_of(name);
    if (!kind) return webshell::error("unsupported installer kind");
    return InstallerName{std::move(name), *kind};
}

}  // namespace kivro::update
