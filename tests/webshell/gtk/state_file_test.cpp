// The state file on a real file system: what a restart reads back, and what
// a torn, foreign or unreadable file gives.
#include <gtest/gtest.h>
#include <glib.h>
#include <glib/gstdio.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>

#include "webshell/core/state/remembered_state.h"
#include "handles/glib_handles.h"
#include "webshell/gtk/state_file.h"

namespace webshell::gtk {
namespace {

class StateFileTest : public ::testing::Test {
  protected:
    void SetUp() override {
        GCharPtr dir(g_dir_make_tmp("state-file-XXXXXX", nullptr));
        ASSERT_TRUE(dir);
        dir_ = dir.get();
        path_ = (dir_ / kStateFileName).string();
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
