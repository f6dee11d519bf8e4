// The storage rules through the fake file system: which folders the shell
// makes and keeps private, where the remembered state lives and the state
// kept for this run only, and what of an earlier version's data moves.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "../fake_storage.h"
#include "webshell/core/storage/app_storage.h"
#include "webshell/core/storage/earlier_website_data.h"

namespace webshell {
namespace {

using testing::FakeStorageFiles;
using Paths = std::vector<std::string>;

constexpr const char* kIdentifier = "io.kivro.desktop.videoedit";
constexpr const char* kProgram = "kivro_videoedit";
// These strings are built at start-up in the order they are written, so kData and kCache have to
// stand above the paths joined from them.
const std::string kData = "/home/user/.local/share";
const std::string kCache = "/home/user/.cache";
// Earlier data lies under the program's name and the current data under the identifier:
// /home/user/.local/share/kivro_videoedit moves to
// /home/user/.local/share/io.kivro.desktop.videoedit.
const std::string kOldData = kData + "/" + kProgram;
const std::string kNewData = kData + "/" + kIdentifier;

// Stands in for the desktop's base directories. The flag is captured by value because the resolver
// is called after this function has returned; a base that is neither data nor cache has no path.
DirectoryResolver bases(bool with_cache = true) {
    return [with_cache](BaseDirectory which) -> std::optional<std::string> {
        if (which == BaseDirectory::data) return kData;
        if (which == BaseDirectory::cache && with_cache) return kCache;
        return std::nullopt;
    };
}

TEST(AppStorage, FoldersAreNamedAfterTheIdentifierAndTheStateLivesInTheDataFolder) {
    FakeStorageFiles files;
    // Seeded before the storage is opened, so the answer read back below can only have come from
    // this file in the data folder.
    files.state_files[kNewData + "/shell-state"] =
        state::encode({{state_key::permission("https://panel.kivro.io", "microphone"), "allow"}});

    auto storage = open_app_storage(&files, bases(), kIdentifier, kProgram);

    EXPECT_EQ(storage.folders.data, kNewData);
    EXPECT_EQ(storage.folders.cache, kCache + "/" + kIdentifier);
    // Compares the whole list, so a third private folder or a changed order, data before cache,
    // would fail here too.
    EXPECT_EQ(files.private_folders, (Paths{storage.folders.data, storage.folders.cache}));
    EXPECT_EQ(storage.remembered->get(state_key::permission("https://panel.kivro.io", "microphone")), "allow");
    ASSERT_TRUE(storage.remembered->set(state_key::zoom("main"), "1.25"));
    storage.remembered->finish_writes();  // written off the caller's thread
    EXPECT_NE(files.state_files[kNewData + "/shell-state"].find("1.25"), std::string::npos);
}

// Without folders of its own the shell still runs: answers last for this
// run, nothing is read or written, nothing earlier moves, and the engine is
// told there are no folders.
TEST(AppStorage, WithoutFoldersTheStateIsKeptForThisRunOnly) {
    // Two ways to end up without folders: the file system refuses to make them, or the desktop
    // names no cache base while the data base is still known.
    struct Case {
        const char* what;
        bool refuse;
        bool with_cache;
    };
    for (const Case& c : {Case{"folders refused", true, true}, Case{"no cache folder", false, false}}) {
        SCOPED_TRACE(c.what);
        FakeStorageFiles files;
        files.refuse_folders = c.refuse;
        // Earlier data is present in both cases, so the zero moves checked below mean it was left
        // alone, not that there was nothing to move.
        files.add(kOldData + "/cookies.sqlite");

        auto storage = open_app_storage(&files, bases(c.with_cache), kIdentifier, kProgram);

        // With only the cache base missing, the data folder is dropped as well: the shell has both
        // folders or neither.
        EXPECT_TRUE(storage.folders.data.empty());
        EXPECT_TRUE(storage.folders.cache.empty());
        // The set reports failure because nothing could be stored, yet the value is kept in memory
        // and the next get returns it.
        EXPECT_FALSE(storage.remembered->set(state_key::zoom("main"), "1.5"));
        EXPECT_EQ(storage.remembered->get(state_key::zoom("main")), "1.5");
        EXPECT_TRUE(files.state_files.empty());
        EXPECT_EQ(files.moves, 0);
    }
    auto none = open_app_storage(nullptr, bases(), kIdentifier, kProgram);
    EXPECT_TRUE(none.folders.data.empty());
    EXPECT_EQ(none.remembered->get("anything"), std::nullopt);
}

TEST(AppStorage, EarlierDataOfBothFoldersMovesInAndTheOldFoldersGo) {
    FakeStorageFiles files;
    files.add(kOldData + "/cookies.sqlite");
    files.add(kOldData + "/localstorage/https_panel.kivro.io_0.localstorage");
    files.add(kCache + "/" + kProgram + "/WebKitCache/Version 16/Records/abc");

    auto storage = open_app_storage(&files, bases(), kIdentifier, kProgram);

    EXPECT_EQ(files.tree(storage.folders.data),
              (Paths{"cookies.sqlite", "localstorage", "localstorage/https_panel.kivro.io_0.localstorage"}));
    // Folders count as entries: WebKitCache, Version 16, Records and abc make four.
    EXPECT_EQ(files.tree(storage.folders.cache).size(), 4u);
    EXPECT_EQ(files.find(kOldData), nullptr);
    EXPECT_EQ(files.find(kCache + "/" + kProgram), nullptr);
    // A plain tree goes in one rename, not entry by entry.
    EXPECT_EQ(files.moves, 3);
}

// Each entry is judged on its own, so one that must stay does not hold back its neighbours.
TEST(AppStorage, OnlyPlainEntriesOfThisUserMoveAndWhatIsHeldIsKept) {
    FakeStorageFiles files;
    files.add("/elsewhere/theirs");
    // Both sides have a serviceworkers folder. The new one wins whole: old is not merged into it
    // and stays in the old folder.
    files.add(kNewData + "/serviceworkers/new");
    files.add(kOldData + "/serviceworkers/old");
    files.add(kOldData + "/databases/indexeddb/v1/projects.sqlite3");
    // This link keeps databases from going in a single rename. Its folders are made anew on the
    // other side, projects.sqlite3 moves into them, and the link stays with the old folders around
    // it.
    files.add_link(kOldData + "/databases/indexeddb/v1/elsewhere", "/elsewhere");
    files.add_link(kOldData + "/localstorage", "/elsewhere");
    files.add(kOldData + "/fifo", EntryType::other);
    // A file with a second name elsewhere is not this folder's alone, so it stays.
    files.add(kOldData + "/hardlinked").names = 2;
    files.add(kOldData + "/foreign").users_own = false;
    files.add(kOldData + "/foreign-folder/inside", EntryType::file);
    // Only the folder is marked as another user's; the file inside it stays because the folder is
    // not entered.
    files.find(kOldData + "/foreign-folder")->users_own = false;

    move_folder_entries(files, kOldData, kNewData);

    EXPECT_EQ(files.tree(kNewData), (Paths{"databases", "databases/indexeddb", "databases/indexeddb/v1",
                                           "databases/indexeddb/v1/projects.sqlite3", "serviceworkers",
                                           "serviceworkers/new"}));
    EXPECT_EQ(files.tree(kOldData),
              (Paths{"databases", "databases/indexeddb", "databases/indexeddb/v1",
                     "databases/indexeddb/v1/elsewhere -> link", "fifo", "foreign", "foreign-folder",
                     "foreign-folder/inside", "hardlinked", "localstorage -> link", "serviceworkers",
                     "serviceworkers/old"}));
    // The links' target still has its file, so neither link was followed.
    EXPECT_EQ(files.tree("/elsewhere"), (Paths{"theirs"}));
}

TEST(AppStorage, ASourceThatIsNotAPlainFolderOfThisUserOrNoFolderNameIsLeftAlone) {
    FakeStorageFiles files;
    files.add("/elsewhere/cookies.sqlite");
    files.add(kNewData, EntryType::folder);
    // Here the source folder itself is a link, unlike the links inside a source in the test above.
    files.add_link(kOldData, "/elsewhere");
    move_folder_entries(files, kOldData, kNewData);
    files.add(kData + "/foreign/cookies.sqlite");
    files.find(kData + "/foreign")->users_own = false;
    move_folder_entries(files, kData + "/foreign", kNewData);
    // None of these is a single folder name: joined to the data base, the empty name and \".\"
    // would mean the base itself, \"..\" its parent, and \"a/b\" a folder further down.
    for (const char* program : {"", ".", "..", "a/b"}) {
        files.add(kData + "/" + program + "/cookies.sqlite");
        move_earlier_website_data(files, bases(), {kNewData, kCache + "/" + kIdentifier}, program);
    }
    // Source and destination are the same folder, which must change nothing.
    move_folder_entries(files, kNewData, kNewData);

    EXPECT_EQ(files.moves, 0);
    EXPECT_TRUE(files.tree(kNewData).empty());
    EXPECT_EQ(files.tree("/elsewhere"), (Paths{"cookies.sqlite"}));
}

TEST(AppStorage, ATreeDeeperThanTheEnginesMovesOnlyToTheDepthLimit) {
    FakeStorageFiles files;
    std::string deep = kOldData;
    // Forty nested folders with the leaf below the last one, at level 41.
    for (int level = 0; level < 40; ++level) deep += "/d";
    files.add(deep + "/leaf");
    files.add(kNewData, EntryType::folder);

    move_folder_entries(files, kOldData, kNewData);

    // Folders are made down to the limit (the old folder's own entries are
    // the first level); the deepest part stays behind.
    EXPECT_EQ(files.tree(kNewData).size(), 31u);
    EXPECT_NE(files.find(kOldData), nullptr);
    // Nothing is renamed: the tree is too deep to go whole, and its only file lies below the 31
    // folders that were made.
    EXPECT_EQ(files.moves, 0);
}

}  // namespace
}  // namespace webshell
