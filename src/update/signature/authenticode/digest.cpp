/*
 * Wraps OpenSSL's digest calls so that failures come back as results: start_digest makes the
 * context, digest_range feeds it file bytes in pieces, and finish_digest closes it. Start and
 * finish need the same md, since finish sizes its buffer from it and compares that with what
 * OpenSSL wrote.
 */
#include "update/signature/authenticode/digest.h"

#include <array>

namespace kivro::signature::authenticode {

webshell::Error digest_failed() { return webshell::error("digest failed"); }

webshell::Result<webshell::MdCtxPtr> start_digest(const EVP_MD* md) {
    webshell::MdCtxPtr ctx(EVP_MD_CTX_new());
    if (!ctx || EVP_DigestInit_ex(ctx.get(), md, nullptr) != 1) return digest_failed();
    return ctx;
}

webshell::Result<std::vector<std::uint8_t>> finish_digest(EVP_MD_CTX* ctx, const EVP_MD* md) {
    std::vector<std::uint8_t> digest(static_cast<std::size_t>(EVP_MD_get_size(md)));
    unsigned int n = 0;
    if (EVP_DigestFinal_ex(ctx, digest.data(), &n) != 1 || n != digest.size()) return digest_failed();
    return digest;
}

webshell::Result<void> digest_range(EVP_MD_CTX* ctx, const ByteSource& file, std::uint64_t offset,
                                    std::uint64_t length) {
    // Pieces of 64 KiB keep memory use constant: 150000 bytes take reads of 65536, 65536 and
    // 18928.
    std::array<std::uint8_t, 64 * 1024> chunk{};
    while (length > 0) {
        const std::size_t n = length < chunk.size() ? static_cast<std::size_t>(length) : chunk.size();
        if (!file.read(offset, chunk.data(), n)) return webshell::error("unreadable file");
        if (EVP_DigestUpdate(ctx, chunk.data(), n) != 1) return digest_failed();
        offset += n;
        length -= n;
    }
    return {};
}

}  // namespace kivro::signature::authenticode
