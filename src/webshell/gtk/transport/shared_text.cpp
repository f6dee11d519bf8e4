/*
 * Turns a sealed memory file into a call text that reads straight from the mapped pages. Seals are
 * checked first, then the size, then the file is mapped, so the size measured is still true when
 * the pages are read.
 */
#include "webshell/gtk/transport/shared_text.h"
#include "webshell/core/text/page_errors.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>

#include <string>

namespace webshell::gtk {
namespace {

constexpr int kRequiredSeals = F_SEAL_WRITE | F_SEAL_GROW | F_SEAL_SHRINK;

class Mapping {
  public:
    Mapping(void* data, std::size_t size) : data_(data), size_(size) {}
    ~Mapping() { ::munmap(data_, size_); }
    Mapping(const Mapping&) = delete;
    Mapping& operator=(const Mapping&) = delete;

    std::string_view text() const { return {static_cast<const char*>(data_), size_}; }

  private:
    void* data_;
    std::size_t size_;
};

}  // namespace

Result<CallText> map_shared_text(int fd, std::size_t limit) {
    const int seals = ::fcntl(fd, F_GET_SEALS);
    if (seals < 0 || (seals & kRequiredSeals) != kRequiredSeals) return error(page_errors::kMalformedCall);
    struct stat info {};
    if (::fstat(fd, &info) != 0 || info.st_size < 0) return error(page_errors::kMalformedCall);
    const auto size = static_cast<std::size_t>(info.st_size);
    if (size > limit) return error(std::string(kCallTooLarge));
    // mmap() refuses a length of zero, so an empty text is built without a mapping.
    if (size == 0) return CallText::copy_of("");
    void* data = ::mmap(nullptr, size, PROT_READ, MAP_PRIVATE, fd, 0);
    if (data == MAP_FAILED) return error(page_errors::kMalformedCall);
    // The CallText shares ownership of the mapping, so munmap() waits for its last holder; the
    // pages stay readable even after `fd` is closed.
    auto mapping = std::make_shared<const Mapping>(data, size);
    return CallText{mapping, mapping->text()};
}

}  // namespace webshell::gtk
