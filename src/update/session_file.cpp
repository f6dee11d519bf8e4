#include "update/session_file.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <memory>
#include <vector>

#include "update/update_dir.h"

namespace kivro::update {
namespace {

// Names begin gives its files before they are renamed into place.
constexpr std::string_view kNewFilePrefix = ".new-";

FileIdentity identity_from(const struct stat& st) {
    return {static_cast<uint64_t>(st.st_dev), static_cast<uint64_t>(st.st_ino)};
}

}  // namespace

FileIdentity identity_of(int fd) {
    struct stat st {};
    if (::fstat(fd, &st) != 0) return {};
    return identity_from(st);
}

webshell::Result<CreatedFile> create_session_file(int dir, const std::string& name) {
    // Held read-only: a file open for writing could not be executed later.
    std::string fresh;
    webshell::UniqueFd file;
    for (int attempt = 0; attempt < 16 && !file; ++attempt) {
        fresh = random_name(kNewFilePrefix);
        file = webshell::UniqueFd(::openat(dir, fresh.c_str(), O_RDONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600));
        if (!file && errno != EEXIST) return webshell::error(system_error_text(errno));
    }
    if (!file) return webshell::error(system_error_text(EEXIST));

    // Nobody else has this file yet, so the lock cannot be refused.
    if (::flock(file.get(), LOCK_EX | LOCK_NB) != 0 || ::renameat(dir, fresh.c_str(), dir, name.c_str()) != 0) {
        const int err = errno;
        ::unlinkat(dir, fresh.c_str(), 0);
        return webshell::error(system_error_text(err));
    }
    const FileIdentity identity = identity_of(file.get());
    return CreatedFile{std::make_shared<webshell::UniqueFd>(std::move(file)), identity};
}

void remove_session_file(const std::string& path, FileIdentity identity) {
    auto dir = open_private_dir(dir_of(path));
    if (!dir) return;
    const std::string name = name_of(path);
    struct stat st {};
    if (::fstatat(dir.value().get(), name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) return;
    if (!S_ISREG(st.st_mode) || !(identity_from(st) == identity)) return;
    ::unlinkat(dir.value().get(), name.c_str(), 0);
}

SessionEnd remove_at_session_end(std::string path, CreatedFile file) {
    // The lock is let go only after the file is gone, so no other begin
    // takes it for a leftover half-way.
    return SessionEnd([path = std::move(path), file = std::move(file)] {
        remove_session_file(path, file.identity);
        file.lock->reset();
    });
}

void remove_leftovers(int dir) {
    webshell::UniqueFd listing(::openat(dir, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (!listing) return;
    webshell::DirPtr entries(::fdopendir(listing.get()));
    if (!entries) return;
    (void)listing.release();  // now closed with the listing

    std::vector<std::string> names;
    while (const dirent* entry = ::readdir(entries.get())) {
        const std::string name = entry->d_name;
        if (name != "." && name != "..") names.push_back(name);
    }
    for (const auto& name : names) {
        struct stat st {};
        if (::fstatat(dir, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISREG(st.st_mode)) continue;
        // Opened without blocking and without following, and only to try its lock.
        webshell::UniqueFd file(::openat(dir, name.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
        if (!file || !(identity_of(file.get()) == identity_from(st))) continue;
        if (::flock(file.get(), LOCK_EX | LOCK_NB) != 0) continue;  // a live session's
        ::unlinkat(dir, name.c_str(), 0);
    }
}

}  // namespace kivro::update
