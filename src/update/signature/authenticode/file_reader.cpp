/*
 * Reads a regular file by absolute offset through a borrowed descriptor, which it neither moves
 * nor closes. The reading itself happens in read_exact; read_vector and digest_range build on it,
 * so for both of them a file that ends too early is an error and not a partial result.
 */
#include "update/signature/authenticode/file_reader.h"

#include <array>
#include <cerrno>
#include <limits>

#include <sys/stat.h>
#include <unistd.h>

#include "update/signature/authenticode/digest.h"

namespace kivro::signature::authenticode {

webshell::Result<std::uint64_t> FileReader::size() const {
    struct stat st {};
    // Pipes and devices are refused, as their st_size does not tell how much can be read.
    if (fstat(fd_, &st) != 0 || !S_ISREG(st.st_mode) || st.st_size < 0) {
        return webshell::error("unreadable file");
    }
    return static_cast<std::uint64_t>(st.st_size);
}

webshell::Result<void> FileReader::read_exact(std::uint64_t offset, std::span<std::uint8_t> out) const {
    std::size_t done = 0;
    while (done < out.size()) {
        // off_t is signed, so a larger offset would not survive the cast below.
        if (offset + done > static_cast<std::uint64_t>(std::numeric_limits<off_t>::max())) {
            return webshell::error("unreadable file");
        }
        const ssize_t n = pread(fd_, out.data() + done, out.size() - done, static_cast<off_t>(offset + done));
        if (n < 0 && errno == EINTR) continue;
        // Zero means the file ended before out was full; trying again would loop forever.
        if (n <= 0) return webshell::error("unreadable file");
        done += static_cast<std::size_t>(n);
    }
    return {};
}

webshell::Result<std::vector<std::uint8_t>> FileReader::read_vector(std::uint64_t offset, std::size_t length) const {
    std::vector<std::uint8_t> buffer(length);
    if (auto r = read_exact(offset, buffer); !r) return std::move(r).take_error();
    return buffer;
}

webshell::Result<void> FileReader::digest_range(EVP_MD_CTX* md, std::uint64_t offset, std::uint64_t length) const {
    std::array<std::uint8_t, 64 * 1024> chunk{};
    while (length > 0) {
        const std::size_t n = length < chunk.size() ? static_cast<std::size_t>(length) : chunk.size();
        if (auto r = read_exact(offset, std::span(chunk.data(), n)); !r) return r;
        if (EVP_DigestUpdate(md, chunk.data(), n) != 1) return digest_failed();
        offset += n;
        length -= n;
    }
    return {};
}

}  // namespace kivro::signature::authenticode
