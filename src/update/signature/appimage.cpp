/*
 * Checks the signature embedded in an AppImage. verify_appimage locates the sections, insists that
 * the signature section holds one armored block, then has appimage_digest hash the file chunk by
 * chunk with both sections blanked. The resulting hex text, not the file's own bytes, goes to the
 * OpenPGP check as the signed content. The format checks come first, so a malformed block is
 * refused before the whole file is read.
 */
#include "update/signature/appimage.h"

#include <openssl/evp.h>

#include <algorithm>
#include <array>
#include <vector>

#include "handles/openssl_handles.h"
#include "update/signature/openpgp.h"

namespace kivro::signature {
namespace {

using webshell::error;

constexpr std::string_view kSignatureArmor = "-----BEGIN PGP SIGNATURE-----";
constexpr std::string_view kSignatureEnd = "-----END PGP SIGNATURE-----";
constexpr size_t kChunk = 64 * 1024;

// Zeroes the part of buf (which holds [at, at + n) of the file) that `r` covers.
void blank(std::vector<unsigned char>& buf, uint64_t at, size_t n, const ByteRange& r) {
    // Clips the range to this chunk; without an overlap, from is not below to and nothing is
    // written. With at = 65536, n = 65536 and a range of 1024 bytes at 65000, buf[0] to buf[487]
    // are zeroed.
    uint64_t from = std::max(at, r.offset);
    uint64_t to = std::min(at + n, r.offset + r.size);
    if (from < to) std::fill(buf.begin() + static_cast<long>(from - at), buf.begin() + static_cast<long>(to - at), 0);
}

}  // namespace

webshell::Result<std::string> appimage_digest(const ByteSource& file, const AppImageSections& sections) {
    webshell::MdCtxPtr ctx(EVP_MD_CTX_new());
    if (!ctx || EVP_DigestInit_ex(ctx.get(), EVP_sha256(), nullptr) != 1) return error("digest unavailable");
    std::vector<unsigned char> buf(kChunk);
    for (uint64_t at = 0; at < file.size();) {
        size_t n = static_cast<size_t>(std::min<uint64_t>(kChunk, file.size() - at));
        WEBSHELL_TRY(file.read(at, buf.data(), n));
        blank(buf, at, n, sections.signature);
        blank(buf, at, n, sections.key);
        if (EVP_DigestUpdate(ctx.get(), buf.data(), n) != 1) return error("digest unavailable");
        at += n;
    }
    std::array<unsigned char, EVP_MAX_MD_SIZE> md{};
    unsigned int len = 0;
    if (EVP_DigestFinal_ex(ctx.get(), md.data(), &len) != 1) return error("digest unavailable");
    static constexpr char kHex[] = "0123456789abcdef";
    std::string hex;
    for (unsigned int i = 0; i < len; ++i) {
        hex.push_back(kHex[md[i] >> 4]);
        hex.push_back(kHex[md[i] & 15]);
    }
    return hex;
}

webshell::Result<void> verify_appimage(const ByteSource& file, const PublisherSetting& publisher, uint64_t now) {
    WEBSHELL_TRY_LET(sections, find_appimage_sections(file));
    WEBSHELL_TRY_LET(raw, file.read_string(sections.signature.offset, static_cast<size_t>(sections.signature.size)));
    std::string_view section = raw;
    std::string_view text = section.substr(0, section.find('\0'));
    // When the section has no zero byte, text fills it and this search starts at its end and finds
    // nothing, so padding is not required.
    if (section.find_first_not_of('\0', text.size()) != std::string_view::npos)
        return error("data after the signature");
    if (text.empty()) return error("no signature");
    // One armored signature block and nothing else before the zeros.
    std::string_view block = text.substr(0, text.find_last_not_of(" \t\r\n") + 1);
    // Searching from 1 skips the block's own opening line, so a second armored block is refused.
    // Text of whitespace alone trims to an empty block and fails the first test.
    if (block.substr(0, kSignatureArmor.size()) != kSignatureArmor || block.find("-----BEGIN ", 1) != std::string_view::npos ||
        block.size() < kSignatureEnd.size() || block.substr(block.size() - kSignatureEnd.size()) != kSignatureEnd)
        return error("malformed signature");

    WEBSHELL_TRY_LET(digest, appimage_digest(file, sections));
    const MemorySource signed_text(digest);
    return verify_openpgp_detached(publisher.openpgp_keys, SignedContent{signed_text, {{0, signed_text.size()}}},
                                   text, now);
}

}  // namespace kivro::signature
