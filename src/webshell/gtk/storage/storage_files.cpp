/*
 * Carries out the core's file acts on POSIX descriptors. A folder must exist before it can be
 * opened by path; from then on its entries are reached by name through the descriptor the wrapper
 * holds, so renaming the folder meanwhile does not redirect later acts. Inside an open folder a
 * failure comes back as an empty list, nullopt, null or false, while making the private folder
 * also gives a reason.
 */
#include "webshell/gtk/storage/storage_files.h"

#include <fcntl.h>
#include <glib.h>
#include <glib/gstdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "handles/posix_handles.h"
#include "webshell/core/text/user_texts.h"
#include "webshell/gtk/storage/rename_without_replacing.h"
#include "webshell/gtk/storage/state_file.h"

namespace webshell::gtk {
namespace {

// O_DIRECTORY refuses a plain file and O_NOFOLLOW a link of that name, so either gives an invalid
// descriptor.
UniqueFd open_child(int dir, const char* name) {
    return UniqueFd(::openat(dir, name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
}

class PosixFolder final : public OpenFolder {
  public:
    explicit PosixFolder(UniqueFd fd) : fd_(std::move(fd)) {}

    std::vector<std::string> names() override {
        std::vector<std::string> names;
        // closedir() closes the descriptor its stream was given, so the stream gets a duplicate
        // and `fd_` stays open for the other methods. Until fdopendir() succeeds, `own` still
        // closes the duplicate.
        UniqueFd own(::dup(fd_.get()));
        if (!own) return names;
        DirPtr stream(::fdopendir(own.get()));
        if (!stream) return names;
        own.release();  // the stream closes it
        while (const dirent* entry = ::readdir(stream.get())) {
            const std::string_view name(entry->d_name);
            if (name != "." && name != "..") names.emplace_back(name);
        }
        return names;
    }

    std::optional<EntryFacts> facts(const std::string& name) override {
        struct stat info {};
        if (::fstatat(fd_.get(), name.c_str(), &info, AT_SYMLINK_NOFOLLOW) != 0) return std::nullopt;
        EntryFacts facts;
        // The link itself is examined, not its target, so a link counts as `other`, as do sockets
        // and devices.
        facts.type = S_ISREG(info.st_mode) ? EntryType::file : S_ISDIR(info.st_mode) ? EntryType::folder
                                                                                      : EntryType::other;
        facts.users_own = info.st_uid == ::getuid();
        facts.names = static_cast<std::uint64_t>(info.st_nlink);
        return facts;
    }

    std::unique_ptr<OpenFolder> open(const std::string& name) override { return wrap(open_child(fd_.get(), name.c_str())); }

    std::unique_ptr<OpenFolder> make(const std::string& name) override {
        // Fails when the name is taken, even by a folder, so null can also mean that `open` is the
        // call to use.
        if (::mkdirat(fd_.get(), name.c_str(), 0700) != 0) return nullptr;
        return open(name);
    }

    // Never over an entry `into` holds already: that one is newer, and what
    // would have replaced it stays behind.
    bool move(const std::string& name, OpenFolder& into) override {
        // The rename needs the target's descriptor, which only this class has; another kind of
        // OpenFolder gives false and nothing moves.
        auto* target = dynamic_cast<PosixFolder*>(&into);
        return target != nullptr &&
               rename_without_replacing(fd_.get(), name.c_str(), target->fd_.get(), name.c_str());
    }

    void remove_if_empty(const std::string& name) override {
        (void)::unlinkat(fd_.get(), name.c_str(), AT_REMOVEDIR);  // refused unless it is empty
    }

    static std::unique_ptr<OpenFolder> wrap(UniqueFd fd) {
        // Turns a failed open into null, so a PosixFolder made here holds an open descriptor.
        if (!fd) return nullptr;
        return std::make_unique<PosixFolder>(std::move(fd));
    }

  private:
    UniqueFd fd_;
};

}  // namespace

Result<void> PosixStorageFiles::make_private_folder(const std::string& path) {
    if (g_mkdir_with_parents(path.c_str(), 0700) != 0) {
        return error(desktop_texts::cannot_create_folder(path, std::strerror(errno)));
    }
    // An older folder may have been made with the umask's mode.
    if (g_chmod(path.c_str(), 0700) != 0) return error(desktop_texts::cannot_make_private(path, std::strerror(errno)));
    return {};
}

std::unique_ptr<OpenFolder> PosixStorageFiles::open_folder(const std::string& path) {
    return PosixFolder::wrap(UniqueFd(::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC)));
}

std::unique_ptr<StateStorage> PosixStorageFiles::state_file(const std::string& path) {
    return std::make_unique<StateFile>(path);
}

}  // namespace webshell::gtk
