#include "update/signature/installer_kind.h"

#include "update/installer_name.h"

namespace kivro::signature {

// One table of endings for the whole shell: the update rules own it.
std::optional<InstallerKind> installer_kind_from_name(std::string_view file_name) {
    return update::installer_kind_of(file_name);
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
