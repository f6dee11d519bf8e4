#include "update/handoff_dir.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "update/session_file.h"
#include "handles/posix_handles.h"
#include "update/update_dir.h"

namespace kivro::update {
namespace {

constexpr std::string_view kHandOffPrefix = "installer-";

}  // namespace

webshell::Result<HandOffPlace> move_out_of_reach(int dir, const std::string& dir_path, const std::string& name,
                                                 int fd, bool executable) {
    std::string fresh;
    bool made = false;
    for (int attempt = 0; attempt < 16 && !made; ++attempt) {
        fresh = random_name(kHandOffPrefix);
        made = ::mkdirat(dir, fresh.c_str(), 0700) == 0;
        if (!made && errno != EEXIST) return webshell::error(system_error_text(errno));
    }
    if (!made) return webshell::error(system_error_text(EEXIST));
    HandOffPlace place{dir_path + "/" + fresh, dir_path + "/" + fresh + "/" + name};

    webshell::UniqueFd target(::openat(dir, fresh.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    if (!target || ::renameat(dir, name.c_str(), target.get(), name.c_str()) != 0) {
        const int err = errno;
        ::unlinkat(dir, fresh.c_str(), AT_REMOVEDIR);
        return webshell::error(system_error_text(err));
    }
    struct stat moved {};
    const bool same = ::fstatat(target.get(), name.c_str(), &moved, AT_SYMLINK_NOFOLLOW) == 0 &&
                      FileIdentity{static_cast<uint64_t>(moved.st_dev), static_cast<uint64_t>(moved.st_ino)} ==
                          identity_of(fd);
    if (!same || ::fchmod(fd, executable ? 0500 : 0400) != 0) {
        const int err = same ? errno : 0;
        remove_hand_off(place);
        return webshell::error(same ? system_error_text(err) : "incomplete download");
    }
    return place;
}

void remove_hand_off(const HandOffPlace& place) {
    // Through the directory's own path, checked again: it is ours and private.
    auto dir = open_private_dir(place.dir);
    if (dir) ::unlinkat(dir.value().get(), name_of(place.path).c_str(), 0);
    ::rmdir(place.dir.c_str());
}

}  // namespace kivro::update
