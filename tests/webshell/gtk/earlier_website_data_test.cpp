// The core's move of an earlier version's website data over the backend's
// file-system acts on a real file system, with an older folder that holds
// links out of it: nothing is written outside, what is plain moves, and the
// links stay behind.
#include <gtest/gtest.h>
#include <glib.h>
#include <sys/stat.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "handles/glib_handles.h"
#include "webshell/core/storage/earlier_website_data.h"
#include "webshell/gtk/storage/storage_files.h"

namespace webshell::gtk {
namespace {

namespace fs = std::filesystem;

std::string contents(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

void write(const fs::path& path, const std::string& text) {
    fs::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary) << text;
}

// Every path below `root`, as a sorted list relative to it, links as links.
std::vector<std::string> tree(const fs::path& root) {
    std::vector<std::string> out;
    for (auto it = fs::recursive_directory_iterator(root); it != fs::recursive_directory_iterator(); ++it)
        out.push_back(it->path().lexically_relative(root).string() + (it->is_symlink() ? " -> link" : ""));
    std::sort(out.begin(), out.end());
    return out;
}

class EarlierWebsiteDataTest : public ::testing::Test {
  protected:
    void SetUp() override {
        GCharPtr dir(g_dir_make_tmp("earlier-data-XXXXXX", nullptr));
        ASSERT_TRUE(dir);
        root_ = dir.get();
        old_ = root_ / "share" / "kivro_videoedit";
        now_ = root_ / "share" / "io.kivro.desktop.videoedit";
        outside_ = root_ / "outside";
        fs::create_directories(old_);
        fs::create_directories(now_);
        fs::create_directories(outside_);
        write(outside_ / "theirs", "outside");
    }
    void TearDown() override {
        std::error_code ignored;
        fs::remove_all(root_, ignored);
    }

    PosixStorageFiles files_;
    fs::path root_;
    fs::path old_;      // the earlier version's folder
    fs::path now_;      // the application's own
    fs::path outside_;  // what links point at
};

TEST_F(EarlierWebsiteDataTest, PlainDataMovesAndLinksStayBehind) {
    write(old_ / "cookies.sqlite", "cookies");
    write(old_ / "databases" / "indexeddb" / "v1" / "projects.sqlite3", "projects");
    // Links out of the old folder, at the top and deep down, to a folder and a file.
    fs::create_directory_symlink(outside_, old_ / "localstorage");
    fs::create_directory_symlink(outside_, old_ / "databases" / "indexeddb" / "v1" / "elsewhere");
    fs::create_symlink(outside_ / "theirs", old_ / "databases" / "theirs.sqlite3");
    // A second name of an outside file, and a FIFO.
    fs::create_hard_link(outside_ / "theirs", old_ / "hardlinked");
    ASSERT_EQ(::mkfifo((old_ / "fifo").c_str(), 0600), 0);
    // What the new folder already has is kept.
    write(old_ / "serviceworkers" / "old", "old");
    write(now_ / "serviceworkers" / "new", "new");

    move_folder_entries(files_, old_.string(), now_.string());

    EXPECT_EQ(tree(now_), (std::vector<std::string>{"cookies.sqlite", "databases", "databases/indexeddb",
                                                     "databases/indexeddb/v1",
                                                     "databases/indexeddb/v1/projects.sqlite3", "serviceworkers",
                                                     "serviceworkers/new"}));
    EXPECT_EQ(contents(now_ / "cookies.sqlite"), "cookies");
    EXPECT_EQ(contents(now_ / "databases" / "indexeddb" / "v1" / "projects.sqlite3"), "projects");
    // The links, the FIFO, the second name and the kept entry stay where they were.
    EXPECT_EQ(tree(old_), (std::vector<std::string>{"databases", "databases/indexeddb", "databases/indexeddb/v1",
                                                     "databases/indexeddb/v1/elsewhere -> link",
                                                     "databases/theirs.sqlite3 -> link", "fifo", "hardlinked",
                                                     "localstorage -> link", "serviceworkers",
                                                     "serviceworkers/old"}));
    // Nothing was written outside.
    EXPECT_EQ(tree(outside_), (std::vector<std::string>{"theirs"}));
    EXPECT_EQ(contents(outside_ / "theirs"), "outside");
}

TEST_F(EarlierWebsiteDataTest, AnOldFolderThatIsALinkIsLeftAlone) {
    write(outside_ / "cookies.sqlite", "theirs");
    fs::remove_all(old_);
    fs::create_directory_symlink(outside_, old_);

    move_folder_entries(files_, old_.string(), now_.string());

    EXPECT_TRUE(fs::is_empty(now_));
    EXPECT_TRUE(fs::is_symlink(old_));
    EXPECT_EQ(contents(outside_ / "cookies.sqlite"), "theirs");
}

TEST_F(EarlierWebsiteDataTest, AFolderOfPlainDataMovesWholeAndTheOldOneGoes) {
    write(old_ / "cookies.sqlite", "cookies");
    write(old_ / "localstorage" / "https_panel.kivro.io_0.localstorage", "draft");

    move_folder_entries(files_, old_.string(), now_.string());

    EXPECT_FALSE(fs::exists(old_));
    EXPECT_EQ(tree(now_), (std::vector<std::string>{"cookies.sqlite", "localstorage",
                                                     "localstorage/https_panel.kivro.io_0.localstorage"}));
}

// The one-step move never replaces what the new folder holds, whatever each
// side is: the entry that would have replaced it stays behind untouched.
TEST_F(EarlierWebsiteDataTest, AMoveNeverReplacesAnEntryTheNewFolderHolds) {
    struct Case {
        const char* what;
        bool source_is_folder;
        bool target_is_folder;
    };
    for (const Case c : {Case{"file over file", false, false}, Case{"folder over empty folder", true, true},
                         Case{"file over empty folder", false, true}, Case{"folder over file", true, false}}) {
        SCOPED_TRACE(c.what);
        fs::remove_all(old_);
        fs::remove_all(now_);
        fs::create_directories(old_);
        fs::create_directories(now_);
        if (c.source_is_folder)
            write(old_ / "entry" / "inside", "old");
        else
            write(old_ / "entry", "old");
        if (c.target_is_folder)
            fs::create_directory(now_ / "entry");
        else
            write(now_ / "entry", "new");

        auto from = files_.open_folder(old_.string());
        auto to = files_.open_folder(now_.string());
        ASSERT_TRUE(from && to);
        EXPECT_FALSE(from->move("entry", *to));

        EXPECT_EQ(contents(c.source_is_folder ? old_ / "entry" / "inside" : old_ / "entry"), "old");
        if (c.target_is_folder)
            EXPECT_TRUE(fs::is_directory(now_ / "entry") && fs::is_empty(now_ / "entry"));
        else
            EXPECT_EQ(contents(now_ / "entry"), "new");
    }
}

}  // namespace
}  // namespace webshell::gtk
