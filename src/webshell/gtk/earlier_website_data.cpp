#include "webshell/gtk/earlier_website_data.h"

#include <dirent.h>
#include <fcntl.h>
#include <glib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "handles/glib_handles.h"
#include "handles/posix_handles.h"

namespace webshell::gtk {
namespace {

// The engine's folders are a few levels deep; a deeper tree is not moved
// past this depth (what lies below stays).
constexpr int kMaxDepth = 32;

enum class Kind { Other, File, Folder };

// What `name` in `dir` is, the link itself never followed. Only what this
// user owns counts, and a file only with no second name: a hard link into
// another folder would carry writes out as a symbolic one does.
Kind kind_of(int dir, const char* name) {
    struct stat info {};
    if (::fstatat(dir, name, &info, AT_SYMLINK_NOFOLLOW) != 0 || info.st_uid != ::getuid()) return Kind::Other;
    if (S_ISREG(info.st_mode) && info.st_nlink == 1) return Kind::File;
    if (S_ISDIR(info.st_mode)) return Kind::Folder;
    return Kind::Other;
}

UniqueFd open_folder(int dir, const char* name) {
    return UniqueFd(::openat(dir, name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
}

// The names in the open folder `dir`, read whole before it changes.
std::vector<std::string> names_in(int dir) {
    std::vector<std::string> names;
    UniqueFd own(::dup(dir));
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

// Whether the folder `name` in `dir` holds only plain files and folders of
// this user, all the way down.
bool plain_tree(int dir, const char* name, int depth) {
    if (depth > kMaxDepth) return false;
    UniqueFd folder = open_folder(dir, name);
    if (!folder) return false;
    for (const std::string& entry : names_in(folder.get())) {
        const Kind kind = kind_of(folder.get(), entry.c_str());
        if (kind == Kind::Other) return false;
        if (kind == Kind::Folder && !plain_tree(folder.get(), entry.c_str(), depth + 1)) return false;
    }
    return true;
}

// Moves `name` from the folder `from` into the folder `to`, which has no
// entry of that name.
void move_entry(int from, int to, const char* name, int depth) {
    const Kind kind = kind_of(from, name);
    if (kind == Kind::Other) return;
    if (kind == Kind::File || plain_tree(from, name, depth)) {
        (void)::renameat(from, name, to, name);
        return;
    }
    if (depth >= kMaxDepth || ::mkdirat(to, name, 0700) != 0) return;
    UniqueFd source = open_folder(from, name);
    UniqueFd destination = open_folder(to, name);
    if (!source || !destination) return;
    for (const std::string& entry : names_in(source.get()))
        move_entry(source.get(), destination.get(), entry.c_str(), depth + 1);
    (void)::unlinkat(from, name, AT_REMOVEDIR);  // only once it is empty
}

}  // namespace

void move_folder_entries(const std::string& source, const std::string& destination) {
    if (destination.empty() || source == destination) return;
    GCharPtr parent_path(g_path_get_dirname(source.c_str()));
    GCharPtr base_name(g_path_get_basename(source.c_str()));
    UniqueFd parent(::open(parent_path.get(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (!parent || kind_of(parent.get(), base_name.get()) != Kind::Folder) return;
    UniqueFd from = open_folder(parent.get(), base_name.get());
    UniqueFd to(::open(destination.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (!from || !to) return;
    for (const std::string& entry : names_in(from.get())) {
        // What the application's folder already holds is newer: kept.
        struct stat held {};
        if (::fstatat(to.get(), entry.c_str(), &held, AT_SYMLINK_NOFOLLOW) == 0) continue;
        move_entry(from.get(), to.get(), entry.c_str(), 1);
    }
    (void)::unlinkat(parent.get(), base_name.get(), AT_REMOVEDIR);  // only once it is empty
}

void move_earlier_website_data(const AppDirectories& directories, std::string_view program_name) {
    if (program_name.empty() || program_name.find('/') != std::string_view::npos || program_name == "." ||
        program_name == "..") {
        return;
    }
    const std::string name(program_name);
    GCharPtr data(g_build_filename(g_get_user_data_dir(), name.c_str(), nullptr));
    GCharPtr cache(g_build_filename(g_get_user_cache_dir(), name.c_str(), nullptr));
    move_folder_entries(data.get(), directories.data);
    move_folder_entries(cache.get(), directories.cache);
}

}  // namespace webshell::gtk
