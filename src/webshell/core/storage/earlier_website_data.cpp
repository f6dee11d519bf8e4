#include "webshell/core/storage/earlier_website_data.h"

namespace webshell {
namespace {

// The engine's folders are a few levels deep; a deeper tree is not moved
// past this depth (what lies below stays).
constexpr int kMaxDepth = 32;

enum class Kind { other, file, folder };

// Only what this user owns counts, and a file only with no second name.
Kind kind_of(OpenFolder& dir, const std::string& name) {
    const auto facts = dir.facts(name);
    if (!facts || !facts->users_own) return Kind::other;
    if (facts->type == EntryType::file && facts->names == 1) return Kind::file;
    if (facts->type == EntryType::folder) return Kind::folder;
    return Kind::other;
}

// Whether the folder `name` in `dir` holds only plain files and folders of
// this user, all the way down.
bool plain_tree(OpenFolder& dir, const std::string& name, int depth) {
    if (depth > kMaxDepth) return false;
    auto folder = dir.open(name);
    if (!folder) return false;
    for (const std::string& entry : folder->names()) {
        const Kind kind = kind_of(*folder, entry);
        if (kind == Kind::other) return false;
        if (kind == Kind::folder && !plain_tree(*folder, entry, depth + 1)) return false;
    }
    return true;
}

// Moves `name` from `from` into `to`, which has no entry of that name: a
// plain file or a plain tree in one step, else folder by folder.
void move_entry(OpenFolder& from, OpenFolder& to, const std::string& name, int depth) {
    const Kind kind = kind_of(from, name);
    if (kind == Kind::other) return;
    if (kind == Kind::file || plain_tree(from, name, depth)) {
        (void)from.move(name, to);
        return;
    }
    if (depth >= kMaxDepth) return;
    auto destination = to.make(name);
    auto source = from.open(name);
    if (!source || !destination) return;
    for (const std::string& entry : source->names()) move_entry(*source, *destination, entry, depth + 1);
    from.remove_if_empty(name);
}

bool names_a_folder(std::string_view name) {
    return !name.empty() && name.find('/') == std::string_view::npos && name != "." && name != "..";
}

}  // namespace

void move_folder_entries(StorageFiles& files, const std::string& source, const std::string& destination) {
    if (destination.empty() || source == destination) return;
    const std::string base = path_text::basename(source);
    if (!names_a_folder(base)) return;
    auto parent = files.open_folder(path_text::dirname(source));
    if (!parent || kind_of(*parent, base) != Kind::folder) return;
    auto from = parent->open(base);
    auto to = files.open_folder(destination);
    if (!from || !to) return;
    for (const std::string& entry : from->names()) {
        // What the application's folder already holds is newer: kept.
        if (to->facts(entry)) continue;
        move_entry(*from, *to, entry, 1);
    }
    parent->remove_if_empty(base);
}

void move_earlier_website_data(StorageFiles& files, const DirectoryResolver& bases, const AppFolders& folders,
                               std::string_view program_name) {
    if (!names_a_folder(program_name) || !bases) return;
    const std::string name(program_name);
    if (auto data = bases(BaseDirectory::data)) move_folder_entries(files, path_text::join({*data, name}), folders.data);
    if (auto cache = bases(BaseDirectory::cache))
        move_folder_entries(files, path_text::join({*cache, name}), folders.cache);
}

}  // namespace webshell
