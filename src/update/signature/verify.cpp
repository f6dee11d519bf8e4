#include "update/signature/verify.h"

#include <ctime>

#include "update/signature/appimage.h"
#include "update/signature/authenticode.h"
#include "update/signature/byte_source.h"
#include "update/signature/deb.h"

namespace kivro::signature {
namespace {

using webshell::error;

webshell::Result<void> check(int fd, InstallerKind kind, const PublisherSetting& publisher) {
    if (!publisher.configured) return error("no publisher configured in this build");
    switch (kind) {
        case InstallerKind::Exe:
        case InstallerKind::Msi:
            if (publisher.authenticode_publisher.empty() || publisher.code_signing_roots.empty())
                return error("no windows publisher configured");
            return kind == InstallerKind::Exe ? verify_authenticode_pe(fd, publisher)
                                              : verify_authenticode_msi(fd, publisher);
        case InstallerKind::AppImage:
        case InstallerKind::Deb: {
            if (publisher.openpgp_keys.empty()) return error("no openpgp key configured");
            WEBSHELL_TRY_LET(file, FdSource::open(fd));
            const auto now = static_cast<uint64_t>(std::time(nullptr));
            return kind == InstallerKind::Deb ? verify_deb(file, publisher, now)
                                              : verify_appimage(file, publisher, now);
        }
    }
    return error("unknown installer kind");
}

}  // namespace

webshell::Result<void> verify_installer(int fd, InstallerKind kind, const PublisherSetting& publisher) {
    auto r = check(fd, kind, publisher);
    if (!r) return error("installer signature failed verification: " + r.error());
    return {};
}

}  // namespace kivro::signature
