// Call texts in memory files, as the web extension sends large ones: only a
// file sealed against every change is read, and the size limit holds before
// anything is mapped.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/mman.h>
#include <unistd.h>

#include <string>

#include "webshell/gtk/transport/shared_text.h"

namespace webshell::gtk {
namespace {

// Table-driven and single-file checks of map_shared_text. Each row's text goes through
// memory_file, which writes and seals it, and the descriptor is then mapped and closed before the
// result is compared with the text or the expected error. A second test passes an unlinked disk
// file instead.
struct FileCase {
    const char* name;
    std::string text;
    int seals;
    std::size_t limit;
    const char* error;  // nullptr: the text reads back whole
};

constexpr int kAllSeals = F_SEAL_WRITE | F_SEAL_GROW | F_SEAL_SHRINK | F_SEAL_SEAL;

// The text is written before sealing, since F_SEAL_WRITE would make the write fail. ASSERT_ macros
// need a void function, so failures here are only recorded. The caller closes the descriptor.
int memory_file(const std::string& text, int seals) {
    const int fd = ::memfd_create("shared-text-test", MFD_CLOEXEC | MFD_ALLOW_SEALING);
    EXPECT_GE(fd, 0);
    EXPECT_EQ(::write(fd, text.data(), text.size()), static_cast<ssize_t>(text.size()));
    if (seals != 0) {
        EXPECT_EQ(::fcntl(fd, F_ADD_SEALS, seals), 0);
    }
    return fd;
}

TEST(SharedText, OnlyASealedFileWithinTheLimitIsRead) {
    const std::string call = R"({"cmd":"kivro_update_chunk","args":{"data":")" + std::string(300000, 'Q') + "\"}}";
    // The limit is inclusive: with limit 2, "{}" (2 bytes) is read and "{} " (3 bytes) is refused,
    // though both are fully sealed.
    const FileCase cases[] = {
        {"sealed", call, kAllSeals, kMaxCallText, nullptr},
        {"empty", "", kAllSeals, kMaxCallText, nullptr},
        {"exactly the limit", "{}", kAllSeals, 2, nullptr},
        {"one byte over", "{} ", kAllSeals, 2, "command call too large"},
        {"not sealed", call, 0, kMaxCallText, "malformed command call"},
        {"may still be written", call, F_SEAL_GROW | F_SEAL_SHRINK, kMaxCallText, "malformed command call"},
        {"may still shrink", call, F_SEAL_WRITE | F_SEAL_GROW, kMaxCallText, "malformed command call"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const int fd = memory_file(c.text, c.seals);
        auto text = map_shared_text(fd, c.limit);
        ::close(fd);  // the mapping outlives the descriptor
        if (c.error == nullptr) {
            ASSERT_TRUE(text) << text.error();
            EXPECT_EQ(text.value().text, c.text);
        } else {
            ASSERT_FALSE(text);
            EXPECT_EQ(text.error(), c.error);
        }
    }
}

TEST(SharedText, AnOrdinaryFileIsNotACallText) {
    // A writable array, because mkstemp replaces the X characters in place.
    char path[] = "/tmp/shared-text-XXXXXX";
    const int fd = ::mkstemp(path);
    ASSERT_GE(fd, 0);
    ::unlink(path);
    // The same two bytes pass when sealed in a memory file, so the content cannot be the cause of
    // the refusal.
    ASSERT_EQ(::write(fd, "{}", 2), 2);
    auto text = map_shared_text(fd, kMaxCallText);
    ::close(fd);
    ASSERT_FALSE(text);
    EXPECT_EQ(text.error(), "malformed command call");
}

}  // namespace
}  // namespace webshell::gtk
