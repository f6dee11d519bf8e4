// A chunk that meets a full disk. Run by full_disk.sh, which points TMPDIR
// at a 64 KiB tmpfs of its own; without it the test skips.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "test_support.h"
#include "update/update_commands.h"
#include "update/update_dir.h"

namespace kivro::update {
namespace {

TEST(FullDisk, AFailedAppendIsCutBackAndTheSameChunkGoesThroughOnceThereIsRoom) {
    if (!std::getenv("KIVRO_TINY_TMPFS")) GTEST_SKIP() << "needs TMPDIR on a tiny tmpfs (see full_disk.sh)";
    ::unsetenv("XDG_RUNTIME_DIR");
    testing::RecordingApp app;
    auto app_ptr = std::shared_ptr<testing::RecordingApp>(&app, [](auto*) {});
    UpdateSlot slot;

    // Something else takes a third of the disk.
    const std::filesystem::path filler = std::filesystem::path(user_temp_dir()) / "filler";
    testing::write_file(filler, std::string(24000, 'f'));

    auto path = update_begin(slot, "big.exe", 60000);
    ASSERT_TRUE(path.ok()) << path.error();
    const std::string piece = testing::encode_base64(std::string(30000, 'x'));
    ASSERT_EQ(update_chunk(slot, piece, app).value(), 30000u);

    auto full = update_chunk(slot, piece, app);
    ASSERT_FALSE(full.ok());
    EXPECT_EQ(full.error(), "No space left on device");
    EXPECT_EQ(app.events().size(), 1u);  // no event for the failed chunk
    EXPECT_EQ(slot.lock().value().session()->received, 30000u);
    EXPECT_EQ(std::filesystem::file_size(path.value()), 30000u);  // exactly as before that chunk

    // Room again: the very same chunk is sent once more, and the download is whole.
    std::filesystem::remove(filler);
    ASSERT_EQ(update_chunk(slot, piece, app).value(), 60000u);
    EXPECT_EQ(std::filesystem::file_size(path.value()), 60000u);
    auto verify = [](int, kivro::signature::InstallerKind) -> webshell::Result<void> { return {}; };
    EXPECT_EQ(update_install(slot, app_ptr, verify).error(), "Exec format error");  // past every size check
}

}  // namespace
}  // namespace kivro::update
