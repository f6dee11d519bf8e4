// A file system of plain values for the core's storage rules: entries in a
// tree the test builds, links that lead elsewhere, and a record of the
// folders made private and the state files written.
#pragma once

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "webshell/core/path_commands.h"
#include "webshell/core/storage/storage_files.h"

namespace webshell::testing {

// Keeps a folder tree in memory as shared nodes, so that storage code can open, list, move and
// remove entries without a disk. A test grows the tree with add and add_link; the code under test
// reaches it through open_folder, whose Folder handles change the same nodes in place. State file
// texts live in a separate map keyed by the path string as given, so writing one adds nothing to
// the tree. Folder and StateFile objects hold a reference to the FakeStorageFiles, which must
// outlive them.
struct FakeEntry {
    EntryType type = EntryType::folder;
    // This and `names` are only passed on by facts(); no operation here updates them, so a test
    // sets them by hand on the entry add() returns.
    bool users_own = true;
    std::uint64_t names = 1;
    std::string link_to;  // for a link (type other): the path it leads to
    std::map<std::string, std::shared_ptr<FakeEntry>> children;
};

class FakeStorageFiles final : public StorageFiles {
  public:
    FakeStorageFiles() : root_(std::make_shared<FakeEntry>()) {}

    // ---- building the tree ---------------------------------------------------
    // The entry at `path`, made with its missing parent folders.
    FakeEntry& add(const std::string& path, EntryType type = EntryType::file) {
        // Links are not followed here: a child added below a link lands in the link's own node,
        // where find() sees it but open_folder(), which follows links, does not.
        auto entry = root_;
        for (const auto& part : parts(path)) {
            auto& child = entry->children[part];
            // A new node starts as a folder, which is what makes the missing parents folders.
            if (!child) child = std::make_shared<FakeEntry>();
            entry = child;
        }
        // An entry that already exists is retyped and keeps its children. A path without parts,
        // such as "/", retypes the root.
        entry->type = type;
        return *entry;
    }
    void add_link(const std::string& path, const std::string& target) { add(path, EntryType::other).link_to = target; }
    // The entry at `path`, links never followed; null when there is none.
    std::shared_ptr<FakeEntry> find(const std::string& path) const { return walk(path, false); }
    // Every path below `path`, sorted, links marked.
    std::vector<std::string> tree(const std::string& path) const {
        std::vector<std::string> out;
        // A missing path and an empty folder both give an empty list.
        if (auto entry = find(path)) list(*entry, "", out);
        return out;
    }

    // ---- the seam ---------------------------------------------------------------
    Result<void> make_private_folder(const std::string& path) override {
        // Refused before anything is touched, so a failed call leaves neither an entry nor a
        // record.
        if (refuse_folders) return error("cannot create " + path + ": Permission denied");
        add(path, EntryType::folder);
        private_folders.push_back(path);
        return {};
    }
    std::unique_ptr<OpenFolder> open_folder(const std::string& path) override {
        // A link as the last part is followed too, so a link to a folder opens its target.
        // Folder::open() does not do this.
        auto entry = walk(path, true);
        if (!entry || entry->type != EntryType::folder) return nullptr;
        return std::make_unique<Folder>(*this, entry);
    }
    std::unique_ptr<StateStorage> state_file(const std::string& path) override {
        return std::make_unique<StateFile>(*this, path);
    }

    bool refuse_folders = false;
    std::vector<std::string> private_folders;     // made private, in order
    std::map<std::string, std::string> state_files;  // path -> text
    int moves = 0;                                 // renames done

  private:
    static std::vector<std::string> parts(const std::string& path) {
        std::vector<std::string> out;
        std::string part;
        // The added slash flushes the last part. Empty parts are dropped, so "/a//b" gives "a" and
        // "b"; "." and ".." are plain names.
        for (char c : path + "/") {
            if (c != '/') {
                part += c;
            } else if (!part.empty()) {
                out.push_back(part);
                part.clear();
            }
        }
        return out;
    }
    std::shared_ptr<FakeEntry> walk(const std::string& path, bool follow) const {
        auto entry = root_;
        for (const auto& part : parts(path)) {
            auto it = entry->children.find(part);
            if (it == entry->children.end()) return nullptr;
            entry = it->second;
            // The target is looked up from the root, whatever folder the link sits in. A target
            // that does not exist gives null, caught on the next line.
            if (follow && !entry->link_to.empty()) entry = walk(entry->link_to, true);
            if (!entry) return nullptr;
        }
        return entry;
    }
    static void list(const FakeEntry& entry, const std::string& prefix, std::vector<std::string>& out) {
        // The map orders names within one folder and each folder comes before its contents, so the
        // result is "a", "a/b", "a.txt", not the order of the whole strings.
        for (const auto& [name, child] : entry.children) {
            out.push_back(prefix + name + (child->link_to.empty() ? "" : " -> link"));
            if (child->type == EntryType::folder) list(*child, prefix + name + "/", out);
        }
    }

    class Folder final : public OpenFolder {
      public:
        Folder(FakeStorageFiles& files, std::shared_ptr<FakeEntry> entry) : files_(files), entry_(std::move(entry)) {}
        std::vector<std::string> names() override {
            std::vector<std::string> out;
            for (const auto& child : entry_->children) out.push_back(child.first);
            return out;
        }
        std::optional<EntryFacts> facts(const std::string& name) override {
            auto child = get(name);
            if (!child) return std::nullopt;
            return EntryFacts{child->type, child->users_own, child->names};
        }
        std::unique_ptr<OpenFolder> open(const std::string& name) override {
            auto child = get(name);
            // A link has type other, so it is refused here even when it leads to a folder.
            if (!child || child->type != EntryType::folder) return nullptr;
            return std::make_unique<Folder>(files_, child);
        }
        std::unique_ptr<OpenFolder> make(const std::string& name) override {
            if (get(name)) return nullptr;
            entry_->children[name] = std::make_shared<FakeEntry>();
            return open(name);
        }
        bool move(const std::string& name, OpenFolder& into) override {
            auto& target = dynamic_cast<Folder&>(into);
            auto child = get(name);
            // Both checks come before any change, so a failed move alters nothing. Moving an entry
            // into the folder it is already in fails as well, since its name is taken there.
            if (!child || target.get(name)) return false;
            // The node itself changes parents, so its subtree goes along and handles already open
            // on it stay valid.
            target.entry_->children[name] = child;
            entry_->children.erase(name);
            ++files_.moves;
            return true;
        }
        void remove_if_empty(const std::string& name) override {
            auto child = get(name);
            // Files, links, missing names and folders with contents are left alone without a
            // report.
            if (child && child->type == EntryType::folder && child->children.empty()) entry_->children.erase(name);
        }

      private:
        std::shared_ptr<FakeEntry> get(const std::string& name) const {
            auto it = entry_->children.find(name);
            return it == entry_->children.end() ? nullptr : it->second;
        }
        FakeStorageFiles& files_;
        std::shared_ptr<FakeEntry> entry_;
    };

    class StateFile final : public StateStorage {
      public:
        StateFile(FakeStorageFiles& files, std::string path) : files_(files), path_(std::move(path)) {}
        std::optional<std::string> read() override {
            auto it = files_.state_files.find(path_);
            // No value means never written; a file replaced with empty text reads back as an empty
            // string.
            if (it == files_.state_files.end()) return std::nullopt;
            return it->second;
        }
        Result<void> replace(std::string_view text) override {
            files_.state_files[path_] = std::string(text);
            return {};
        }

      private:
        FakeStorageFiles& files_;
        std::string path_;
    };

    std::shared_ptr<FakeEntry> root_;
};

}  // namespace webshell::testing
