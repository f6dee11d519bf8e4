// The installer-check module: the signature checks and the built-in
// publisher setting, with the libraries they need (OpenSSL, RNP, libgsf).
// Kept out of the program so that a start of the shell does not load and
// bind those libraries; the shell opens this module when a page asks it to
// install, which is rare and never before the first paint.
#include <algorithm>
#include <cstring>
#include <string>
#include <type_traits>

#include "update/signature/module/checker_abi.h"
#include "update/signature/verify.h"

namespace {

using kivro::signature::InstallerKind;

int refuse(const std::string& text, char* reason, std::size_t size) {
    if (reason != nullptr && size > 0) {
        const std::size_t n = std::min(text.size(), size - 1);
        std::memcpy(reason, text.data(), n);
        reason[n] = '\0';
    }
    return 0;
}

}  // namespace

extern "C" __attribute__((visibility("default"))) int kivro_check_installer_v1(int fd, int kind, char* reason,
                                                                                std::size_t reason_size) {
    // No exception may leave through the C boundary.
    try {
        if (kind < static_cast<int>(InstallerKind::Exe) || kind > static_cast<int>(InstallerKind::Deb)) {
            return refuse("installer signature failed verification: unknown installer kind", reason, reason_size);
        }
        auto checked = kivro::signature::verify_installer(fd, static_cast<InstallerKind>(kind),
                                                          kivro::signature::builtin_publisher());
        return checked ? 1 : refuse(checked.error(), reason, reason_size);
    } catch (...) {
        return refuse("installer signature failed verification: the check failed", reason, reason_size);
    }
}

// The module's symbol must keep the type the shell calls it through.
static_assert(std::is_same_v<decltype(&kivro_check_installer_v1), kivro::signature::CheckerFunction>);
