/*
 * Reduces a file name given by the page to a bare installer name and its kind, or an error. The
 * name is cut, filtered and stripped of outer dots before the length and ending are tested, so
 * both tests see the name that is returned.
 */
#include "update/installer_name.h"

#include <utility>

namespace kivro::update {
namespace {

bool kept(char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' || c == '.' ||
           c == '_';
}

}  // namespace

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
        // "..setup.exe." has first = 2 and its last other character at 10, leaving "setup.exe".
        name.erase(name.find_last_not_of('.') + 1);
        name.erase(0, first);
    }

    if (name.empty() || name.size() > kMaxInstallerNameLength) return webshell::error("bad installer name");

    const auto kind = kivro::signature::installer_kind_from_name(name);
    if (!kind) return webshell::error("unsupported installer kind");
    return InstallerName{std::move(name), *kind};
}

}  // namespace kivro::update
