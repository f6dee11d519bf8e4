// A chunk that meets a full disk. Run by full_disk.sh, which points TMPDIR
// at a 64 KiB tmpfs of its own; without it the test skips.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "test_support.h"
#include "update/update_commands.h"

namespace kivro::update {
namespace {

TEST(FullDisk, FailedAppendLeavesTheCountAlone) {
    if (!std::getenv("KIVRO_TINY_TMPFS")) GTEST_SKIP() << "needs TMPDIR on a tiny tmpfs (see full_disk.sh)";
    testing::RecordingApp app;
    auto app_ptr = std::shared_ptr<testing::RecordingApp>(&app, [](auto*) {});
    UpdateSlot slot;

    auto path = update_begin(slot, "big.exe", 200000);
    ASSERT_TRUE(path.ok()) << path.error();
    const std::string piece = testing::encode_base64(std::string(40000, 'x'));
    ASSERT_EQ(update_chunk(slot, piece, app).value(), 40000u);

    auto full = update_chunk(slot, piece, app);
    ASSERT_FALSE(full.ok());
    EXPECT_EQ(full.error(), "No space left on device");
    EXPECT_EQ(app.events().size(), 1u);  // no event for the failed chunk
    EXPECT_EQ(slot.lock().value().session()->received, 40000u);

    // Part of the bytes reached the file, so it no longer matches the count.
    EXPECT_GT(std::filesystem::file_size(path.value()), 40000u);
    auto verify = [](int, kivro::signature::InstallerKind) -> webshell::Result<void> { return {}; };
    EXPECT_EQ(update_install(slot, app_ptr, verify).error(), "incomplete download");
}

}  // namespace
}  // namespace kivro::update
