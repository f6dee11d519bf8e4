#include "update/update_dir.h"

#include <fcntl.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <random>
#include <system_error>

namespace kivro::update {
namespace {

webshell::Result<void> make_dir(const std::string& path) {
    if (::mkdir(path.c_str(), 0700) == 0) return {};
    const int err = errno;
    struct stat st {};
    if (err == EEXIST || ::lstat(path.c_str(), &st) == 0) return {};  // the open that follows checks what it is
    return webshell::error(system_error_text(err));
}

std::string without_trailing_slashes(std::string dir) {
    while (dir.size() > 1 && dir.back() == '/') dir.pop_back();
    return dir;
}

std::string joined(std::string dir, std::string_view name) {
    if (dir != "/") dir += '/';
    dir += name;
    return dir;
}

}  // namespace

std::string system_error_text(int errnum) { return std::system_category().message(errnum); }

std::string user_temp_dir() {
    // TMPDIR is honoured only when absolute: a relative one would depend on
    // the working directory. Otherwise /tmp, the system's default.
    const char* env = std::getenv("TMPDIR");
    return without_trailing_slashes((env && env[0] == '/') ? env : "/tmp");
}

std::optional<std::string> user_runtime_dir() {
    const char* env = std::getenv("XDG_RUNTIME_DIR");
    if (!env || env[0] != '/') return std::nullopt;
    struct stat st {};
    if (::stat(env, &st) != 0 || !S_ISDIR(st.st_mode) || st.st_uid != ::geteuid()) return std::nullopt;
    return without_trailing_slashes(env);
}

std::string update_dir_path() {
    if (auto runtime = user_runtime_dir()) return joined(*runtime, kUpdateDirName);
    return joined(user_temp_dir(), std::string(kUpdateDirName) + "-" + std::to_string(::geteuid()));
}

webshell::Result<OpenDir> make_fallback_dir() {
    std::string templ =
        joined(user_temp_dir(), std::string(kUpdateDirName) + "-" + std::to_string(::geteuid()) + "-XXXXXX");
    if (!::mkdtemp(templ.data())) return webshell::error(system_error_text(errno));
    WEBSHELL_TRY_LET(fd, open_private_dir(templ));
    return OpenDir{std::move(templ), std::move(fd)};
}

std::string random_name(std::string_view prefix) {
    static const char kLetters[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
    thread_local std::mt19937_64 generator{std::random_device{}()};
    std::uniform_int_distribution<size_t> pick(0, sizeof kLetters - 2);
    std::string name(prefix);
    for (int i = 0; i < 12; ++i) name += kLetters[pick(generator)];
    return name;
}

std::string dir_of(std::string_view path) {
    const size_t cut = path.rfind('/');
    if (cut == std::string_view::npos) return ".";
    if (cut == 0) return "/";
    return std::string(path.substr(0, cut));
}

std::string name_of(std::string_view path) {
    const size_t cut = path.rfind('/');
    return std::string(cut == std::string_view::npos ? path : path.substr(cut + 1));
}

webshell::Result<webshell::UniqueFd> create_private_dir(const std::string& dir) {
    // Each missing parent, then the directory itself.
    for (size_t pos = dir.find('/', 1); pos != std::string::npos; pos = dir.find('/', pos + 1)) {
        WEBSHELL_TRY(make_dir(dir.substr(0, pos)));
    }
    const bool created = ::mkdir(dir.c_str(), 0700) == 0;
    if (!created && errno != EEXIST) return webshell::error(system_error_text(errno));

    auto fd = open_private_dir(dir);
    // A directory made just now gets exactly 0700, whatever the umask took away.
    if (fd && created && ::fchmod(fd.value().get(), 0700) != 0) return webshell::error(system_error_text(errno));
    return fd;
}

webshell::Result<webshell::UniqueFd> open_private_dir(const std::string& dir) {
    webshell::UniqueFd fd(::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    if (!fd) {
        const int err = errno;
        struct stat st {};
        if (::lstat(dir.c_str(), &st) == 0) {
            if (S_ISLNK(st.st_mode)) return webshell::error("update directory is a symbolic link");
            if (!S_ISDIR(st.st_mode)) return webshell::error("update directory is not a directory");
        }
        return webshell::error(system_error_text(err));
    }
    struct stat st {};
    if (::fstat(fd.get(), &st) != 0) return webshell::error(system_error_text(errno));
    if (!S_ISDIR(st.st_mode)) return webshell::error("update directory is not a directory");
    if (st.st_uid != ::geteuid()) return webshell::error("update directory is not owned by the current user");
    if (st.st_mode & (S_IWGRP | S_IWOTH)) return webshell::error("update directory is writable by other users");
    return fd;
}

}  // namespace kivro::update
