/*
 * Implements the byte readers over a file descriptor and over memory. Both check the whole range
 * against the size before copying, and a read either fills all the requested bytes or fails;
 * read_string builds on that through the virtual read.
 */
#include "update/signature/byte_source.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace kivro::signature {

webshell::Result<std::string> ByteSource::read_string(uint64_t offset, size_t n) const {
    std::string out(n, '\0');
    WEBSHELL_TRY(read(offset, out.data(), n));
    return out;
}

// The descriptor is borrowed: FdSource never closes it, so it must stay open for as long as the
// source is used.
webshell::Result<FdSource> FdSource::open(int fd) {
    struct stat st {};
    if (fd < 0 || fstat(fd, &st) != 0) return webshell::error("cannot read the file");
    if (!S_ISREG(st.st_mode)) return webshell::error("not a regular file");
    return FdSource(fd, static_cast<uint64_t>(st.st_size));
}

webshell::Result<void> FdSource::read(uint64_t offset, void* out, size_t n) const {
    if (!range_inside(offset, n, size_)) return webshell::error("truncated file");
    auto* p = static_cast<char*>(out);
    while (n > 0) {
        // pread may return less than asked: 60 bytes of 100 leave 40 to fetch at offset + 60.
        ssize_t got = pread(fd_, p, n, static_cast<off_t>(offset));
        if (got < 0 && errno == EINTR) continue;
        if (got < 0) return webshell::error("cannot read the file");
        // The file shrank behind our back: refuse rather than read stale bytes.
        if (got == 0) return webshell::error("truncated file");
        p += got;
        n -= static_cast<size_t>(got);
        offset += static_cast<uint64_t>(got);
    }
    return {};
}

webshell::Result<void> MemorySource::read(uint64_t offset, void* out, size_t n) const {
    if (!range_inside(offset, n, bytes_.size())) return webshell::error("truncated file");
    // An empty view may have a null data pointer, which memcpy must not be given even for zero
    // bytes.
    if (n > 0) std::memcpy(out, bytes_.data() + offset, n);
    return {};
}

}  // namespace kivro::signature
