// What the core asks of a backend's file system to keep the application's
// own files: a few plain acts, each relative to a folder opened once, so
// that a name swapped for a link on the way cannot redirect one. None of
// them decides anything; which folders, what moves and what stays is the
// core's (app_folders.h, earlier_website_data.h).
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "webshell/core/result.h"
#include "webshell/core/state/remembered_state.h"

namespace webshell {

// What an entry of a folder is, the entry itself (a link is never followed).
enum class EntryType { file, folder, other };  // other: a link, a FIFO, a device, a socket
struct EntryFacts {
    EntryType type = EntryType::other;
    bool users_own = false;  // owned by the user the shell runs as
    std::uint64_t names = 1;  // how many names (hard links) the entry has
};

class OpenFolder {
  public:
    virtual ~OpenFolder() = default;
    // The names it holds ("." and ".." aside), read whole before any change.
    virtual std::vector<std::string> names() = 0;
    // What `name` is; null when it holds no such entry (or it cannot be seen).
    virtual std::optional<EntryFacts> facts(const std::string& name) = 0;
    // The folder `name`, opened without following a link; null when it is
    // not a folder.
    virtual std::unique_ptr<OpenFolder> open(const std::string& name) = 0;
    // Makes the folder `name` (mode 0700) and opens it; null when it cannot.
    virtual std::unique_ptr<OpenFolder> make(const std::string& name) = 0;
    // Renames the entry `name` into `into` under the same name, in one step
    // that follows no link and never replaces an entry `into` holds. False
    // when it did not happen (then `name` stays where it was).
    virtual bool move(const std::string& name, OpenFolder& into) = 0;
    // Removes the folder `name` if it is empty; leaves it otherwise.
    virtual void remove_if_empty(const std::string& name) = 0;
};

class StorageFiles {
  public:
    virtual ~StorageFiles() = default;
    // Makes the folder `path` and its missing parents; `path` ends up with
    // mode 0700 whether it was made now or earlier.
    virtual Result<void> make_private_folder(const std::string& path) = 0;
    // The folder at `path` (links on the way followed, as the user's own
    // base folders may be links); null when there is none.
    virtual std::unique_ptr<OpenFolder> open_folder(const std::string& path) = 0;
    // The remembered state's text kept as the one file `path`.
    virtual std::unique_ptr<StateStorage> state_file(const std::string& path) = 0;
};

}  // namespace webshell
