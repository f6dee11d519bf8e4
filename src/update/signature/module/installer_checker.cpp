#include "update/signature/module/installer_checker.h"

#include <dlfcn.h>

#include <filesystem>
#include <string>
#include <system_error>

#include "handles/posix_handles.h"
#include "update/signature/module/checker_abi.h"

namespace kivro::signature {
namespace {

constexpr char kRefusal[] = "installer signature failed verification: ";

// Where the module is looked for: a path relative to the program's own
// folder, the same in the package and in a build tree.
std::string installer_checker_path() {
    std::error_code error;
    const std::filesystem::path program = std::filesystem::read_symlink("/proc/self/exe", error);
    const std::filesystem::path dir = error ? std::filesystem::path(".") : program.parent_path();
    return (dir / KIVRO_CHECKER_DIR_FROM_PROGRAM / KIVRO_CHECKER_FILE).lexically_normal().string();
}

// The module once loaded, or why it could not be.
struct LoadedChecker {
    webshell::LibraryHandle library;
    CheckerFunction check = nullptr;
    std::string failure;
};

LoadedChecker load(const std::string& path) {
    LoadedChecker loaded;
    std::error_code error;
    if (!std::filesystem::is_regular_file(path, error)) {
        loaded.failure = "the installer check is missing: " + path;
        return loaded;
    }
    // Local symbols: the module's libraries stay its own.
    loaded.library.reset(::dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL));
    if (!loaded.library) {
        const char* why = ::dlerror();
        loaded.failure = "the installer check in " + path + " did not load" + (why ? std::string(": ") + why : "");
        return loaded;
    }
    loaded.check = reinterpret_cast<CheckerFunction>(::dlsym(loaded.library.get(), kCheckerSymbol));
    if (loaded.check == nullptr) {
        loaded.failure = "the installer check in " + path + " is of another version";
        loaded.library.reset();
    }
    return loaded;
}

const LoadedChecker& checker() {
    static const LoadedChecker loaded = load(installer_checker_path());
    return loaded;
}

}  // namespace

webshell::Result<void> check_installer(int fd, InstallerKind kind) {
    const LoadedChecker& loaded = checker();
    if (loaded.check == nullptr) return webshell::error(kRefusal + loaded.failure);
    char reason[kCheckerReasonSize] = {};
    if (loaded.check(fd, static_cast<int>(kind), reason, sizeof reason) == 1) return {};
    return webshell::error(reason[0] != '\0' ? std::string(reason) : std::string(kRefusal) + "refused");
}

}  // namespace kivro::signature
