// The state file on a real file system: what a restart reads back, and what
// a torn, foreign, unreadable or hostile file gives.
#include <gtest/gtest.h>
#include <glib.h>
#include <glib/gstdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>

#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>

#include "webshell/core/state/remembered_state.h"
#include "webshell/core/storage/app_storage.h"
#include "handles/glib_handles.h"
#include "webshell/gtk/storage/state_file.h"

namespace webshell::gtk {
namespace {

class StateFileTest : public ::testing::Test {
  protected:
    void SetUp() override {
        GCharPtr dir(g_dir_make_tmp("state-file-XXXXXX", nullptr));
        ASSERT_TRUE(dir);
        dir_ = dir.get();
        path_ = (dir_ / std::string(kStateFileName)).string();
    }
    void TearDown() override {
        std::error_code ignored;
        std::filesystem::permissions(dir_, std::filesystem::perms::owner_all, ignored);
        std::filesystem::remove_all(dir_, ignored);
    }
    void write_raw(const std::string& text) { std::ofstream(path_, std::ios::binary) << text; }

    std::filesystem::path dir_;
    std::string path_;
};

TEST_F(StateFileTest, WhatOneRunRemembersTheNextRunReads) {
    {
        RememberedState first(std::make_unique<StateFile>(path_));
        EXPECT_EQ(first.get("zoom"), std::nullopt);  // no file yet
        ASSERT_TRUE(first.set("zoom", "1.25"));
        ASSERT_TRUE(first.set(state_key::permission("https://panel.kivro.io", "microphone"), "deny"));
    }
    struct stat info {};
    ASSERT_EQ(::stat(path_.c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0600u);
    RememberedState second(std::make_unique<StateFile>(path_));
    EXPECT_EQ(second.get("zoom"), "1.25");
    EXPECT_EQ(second.get(state_key::permission("https://panel.kivro.io", "microphone")), "deny");
    // Nothing but the file itself is left in the folder: the temporary was renamed.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir_), std::filesystem::directory_iterator()), 1);
}

TEST_F(StateFileTest, TornForeignOrUnreadableFileMeansNothingRemembered) {
    const std::string good = state::encode({{"permission microphone https://panel.kivro.io", "allow"}});
    for (const std::string& text : {good.substr(0, good.size() - 2), std::string("allow\n"), std::string("\xff\xfe")}) {
        write_raw(text);
        RememberedState state(std::make_unique<StateFile>(path_));
        EXPECT_EQ(state.get("permission microphone https://panel.kivro.io"), std::nullopt);
        // The next answer replaces the damaged file with a sound one.
        ASSERT_TRUE(state.set("zoom", "1"));
        RememberedState again(std::make_unique<StateFile>(path_));
        EXPECT_EQ(again.get("zoom"), "1");
    }
    std::filesystem::remove(path_);
    std::filesystem::create_directory(path_);  // a folder where the file should be
    RememberedState state(std::make_unique<StateFile>(path_));
    EXPECT_EQ(state.get("zoom"), std::nullopt);
    EXPECT_FALSE(state.set("zoom", "1"));
}

// What is put in the file's place that is no plain file of a sane size reads
// as nothing remembered, at once and without reading it: a FIFO no one
// writes to, a link (to a device that never ends, or to a good state file),
// and a file far larger than any state. The next change replaces it.
TEST_F(StateFileTest, AnythingButASmallPlainFileReadsAsNothingAtOnce) {
    const std::string good = state::encode({{"zoom", "1.5"}});
    const std::filesystem::path elsewhere = dir_ / "elsewhere";
    std::ofstream(elsewhere, std::ios::binary) << good;
    const struct {
        const char* what;
        std::function<void(const std::string&)> make;
    } cases[] = {
        {"a FIFO", [](const std::string& path) { ASSERT_EQ(::mkfifo(path.c_str(), 0600), 0); }},
        {"a link to /dev/zero", [](const std::string& path) { std::filesystem::create_symlink("/dev/zero", path); }},
        {"a link to a good file",
         [&](const std::string& path) { std::filesystem::create_symlink(elsewhere, path); }},
        {"a 1 GiB sparse file",
         [](const std::string& path) {
             std::ofstream(path, std::ios::binary) << "x";
             std::filesystem::resize_file(path, 1ull << 30);
         }},
        {"a file just over 1 MiB",
         [&](const std::string& path) {
             std::ofstream(path, std::ios::binary) << good << std::string((1 << 20) + 1 - good.size(), '\n');
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        c.make(path_);
        const auto start = std::chrono::steady_clock::now();
        RememberedState state(std::make_unique<StateFile>(path_));
        EXPECT_EQ(state.get("zoom"), std::nullopt);
        EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(1));
        ASSERT_TRUE(state.set("zoom", "2"));
        struct stat info {};
        ASSERT_EQ(::lstat(path_.c_str(), &info), 0);
        EXPECT_TRUE(S_ISREG(info.st_mode));
        RememberedState again(std::make_unique<StateFile>(path_));
        EXPECT_EQ(again.get("zoom"), "2");
        std::filesystem::remove(path_);
    }
    // The file a link pointed at is untouched.
    std::ifstream kept(elsewhere, std::ios::binary);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(kept), {}), good);
}

TEST_F(StateFileTest, AStateFarLargerThanAnyRealOneIsStillRead) {
    // Thousands of remembered answers, some 700 kB, stay under the limit.
    state::Entries entries;
    std::string last;
    for (int i = 0; i < 5000; ++i) {
        last = state_key::permission("https://site-" + std::to_string(i) + ".example.test/" + std::string(60, 'p'),
                                     "microphone");
        entries.emplace(last, "allow");
    }
    write_raw(state::encode(entries));
    ASSERT_GT(std::filesystem::file_size(path_), 500'000u);
    RememberedState state(std::make_unique<StateFile>(path_));
    EXPECT_EQ(state.get(last), "allow");
}

TEST_F(StateFileTest, AFailedWriteLeavesTheOldFileWhole) {
    RememberedState state(std::make_unique<StateFile>(path_));
    ASSERT_TRUE(state.set("zoom", "1.5"));
    if (::geteuid() == 0) GTEST_SKIP() << "root writes into a read-only folder";
    std::filesystem::permissions(dir_, std::filesystem::perms::owner_read | std::filesystem::perms::owner_exec);
    EXPECT_FALSE(state.set("zoom", "2"));
    std::filesystem::permissions(dir_, std::filesystem::perms::owner_all);
    RememberedState after(std::make_unique<StateFile>(path_));
    EXPECT_EQ(after.get("zoom"), "1.5");
}

}  // namespace
}  // namespace webshell::gtk
