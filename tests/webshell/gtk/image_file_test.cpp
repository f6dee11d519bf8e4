// Reading an image file for a page on a real file system: never more than
// the limit and one byte, however large the file, and a file that grew past
// the limit after its size was looked at is refused, not read whole.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "temporary_folder.h"
#include "webshell/core/image_files.h"
#include "webshell/gtk/page/image_decoding.h"

namespace webshell::gtk {
namespace {

namespace fs = std::filesystem;

class ImageFileTest : public ::testing::Test {
  protected:
    fs::path file_of(std::uintmax_t size) {
        const fs::path path = root_ / ("f" + std::to_string(size));
        std::ofstream(path, std::ios::binary) << std::string(static_cast<std::size_t>(size), 'x');
        return path;
    }

    TemporaryFolder folder_{"image-file-XXXXXX"};
    const fs::path& root_ = folder_.path();
};

TEST_F(ImageFileTest, ReadsNoMoreThanTheLimitAndOneByte) {
    struct Case {
        std::uintmax_t size;
        std::size_t read;
    };
    for (const Case c : {Case{0, 0}, Case{9, 9}, Case{10, 10}, Case{11, 11}, Case{5000, 11}}) {
        auto bytes = read_file(file_of(c.size).string(), 10);
        ASSERT_TRUE(bytes) << c.size;
        EXPECT_EQ(bytes.value().size(), c.read) << c.size;
    }
    EXPECT_FALSE(read_file((root_ / "none").string(), 10));
    ASSERT_EQ(::mkfifo((root_ / "fifo").c_str(), 0600), 0);
    auto fifo = read_file((root_ / "fifo").string(), 10);  // would block a plain open
    ASSERT_FALSE(fifo);
    EXPECT_EQ(fifo.error(), "not a regular file");
}

TEST_F(ImageFileTest, AFileThatGrowsPastTheLimitIsRefused) {
    const fs::path path = file_of(8);
    std::size_t bytes_read = 0;
    bool decoded = false;
    // The file grows (sparse, so cheaply) between the size check and the read.
    const FileReader growing = [&](const std::string& p, std::uint64_t limit) {
        fs::resize_file(p, kMaxEncodedImageBytes * 2);
        auto bytes = read_file(p, limit);
        if (bytes) bytes_read = bytes.value().size();
        return bytes;
    };
    const ImageDecoder decode = [&](std::span<const std::uint8_t>) -> Result<Image> {
        decoded = true;
        return error("not reached");
    };
    auto image = load_image_file(path.string(), {root_.string()}, growing, decode);
    ASSERT_FALSE(image);
    EXPECT_EQ(image.error(), "image file " + path.string() + " is too large");
    EXPECT_EQ(bytes_read, kMaxEncodedImageBytes + 1);
    EXPECT_FALSE(decoded);
}

}  // namespace
}  // namespace webshell::gtk
