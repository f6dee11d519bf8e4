/*
 * Finds the signature in a PE file and hashes the rest of the image. read_pe_signature goes from
 * the DOS header to the PE headers to the certificate table, checking each range against the file
 * size before reading it, and returns a layout. pe_image_digest uses those offsets to skip the
 * parts that signing itself changes. It must get the layout of the same file, since its range
 * lengths are plain subtractions that rely on the checks made while reading.
 */
#include "update/signature/authenticode/pe_image.h"

#include <array>

#include "update/signature/authenticode/der_reader.h"
#include "update/signature/authenticode/digest.h"
#include "handles/openssl_handles.h"

namespace kivro::signature::authenticode {
namespace {

constexpr std::uint16_t kPe32Magic = 0x10b;
constexpr std::uint16_t kPe32PlusMagic = 0x20b;
constexpr std::uint16_t kWinCertRevision2 = 0x0200;
constexpr std::uint16_t kWinCertTypePkcsSignedData = 0x0002;
constexpr std::uint32_t kCertTableDirectoryIndex = 4;
constexpr std::uint32_t kWinCertHeaderSize = 8;
// Far above any real signature; keeps a hostile size from a huge allocation.
constexpr std::uint32_t kMaxCertTableSize = 16u * 1024 * 1024;

webshell::Error malformed_file() { return webshell::error("malformed file"); }

// Adding 7 and clearing the low three bits turns 13 into 16 and leaves 16 as it is.
std::uint64_t round_up_8(std::uint64_t n) { return (n + 7) & ~std::uint64_t{7}; }

}  // namespace

webshell::Result<PeSignatureLayout> read_pe_signature(const ByteSource& file) {
    const std::uint64_t size = file.size();

    std::array<std::uint8_t, 64> dos{};
    if (size < dos.size() || !file.read(0, dos.data(), dos.size())) return malformed_file();
    if (dos[0] != 'M' || dos[1] != 'Z') return malformed_file();
    const std::uint64_t pe = load_u32(&dos[0x3c]);

    // Signature, COFF header and the optional header up to its data directory.
    std::array<std::uint8_t, 24 + 112 + 8 * 5> headers{};
    // pe comes from a 32-bit field, so the 64-bit sum cannot wrap. The 176 bytes reach exactly to
    // the end of the PE32+ certificate entry: 24 + 144 + 8.
    if (pe + headers.size() > size || !file.read(pe, headers.data(), headers.size())) return malformed_file();
    if (headers[0] != 'P' || headers[1] != 'E' || headers[2] != 0 || headers[3] != 0) return malformed_file();
    const std::uint32_t optional_size = load_u16(&headers[20]);
    const std::uint8_t* optional = &headers[24];
    std::uint32_t count_offset = 0;
    switch (load_u16(optional)) {
        case kPe32Magic: count_offset = 92; break;
        case kPe32PlusMagic: count_offset = 108; break;
        default: return malformed_file();
    }
    const std::uint32_t directory_offset = count_offset + 4;
    const std::uint32_t entry_offset = directory_offset + 8 * kCertTableDirectoryIndex;
    // For PE32 the entry lies at 92 + 4 + 32 = 128, so the optional header needs at least 136
    // bytes; for PE32+ it lies at 144 and needs 152. The directory must also count at least five
    // entries for index 4 to exist.
    if (optional_size < entry_offset + 8 || load_u32(optional + count_offset) <= kCertTableDirectoryIndex) {
        return webshell::error("no signature");  // no room for a certificate table entry at all
    }
    const std::uint64_t headers_end = pe + 24 + optional_size;
    const std::uint64_t size_of_headers = load_u32(optional + 60);

    PeSignatureLayout layout;
    layout.checksum_offset = pe + 24 + 64;
    layout.cert_dir_offset = pe + 24 + entry_offset;
    const std::uint64_t table = load_u32(optional + entry_offset);
    const std::uint64_t table_size = load_u32(optional + entry_offset + 4);
    if (table == 0 && table_size == 0) return webshell::error("no signature");
    // Testing table > size first keeps size - table from wrapping. A table that starts at or after
    // headers_end also keeps the last range in pe_image_digest from having a negative length.
    if (table == 0 || table_size < kWinCertHeaderSize || table % 8 != 0 || table < headers_end ||
        table < size_of_headers || table_size > kMaxCertTableSize || table > size || table_size > size - table) {
        return webshell::error("malformed signature");
    }
    // The digest stops where the table starts, so bytes behind the table would be covered by
    // nothing.
    if (table + table_size != size) return webshell::error("data after signature");
    layout.cert_table_offset = table;

    std::vector<std::uint8_t> bytes(static_cast<std::size_t>(table_size));
    if (!file.read(table, bytes.data(), bytes.size())) return webshell::error("unreadable file");
    const std::uint32_t length = load_u32(&bytes[0]);
    if (load_u16(&bytes[4]) != kWinCertRevision2 || load_u16(&bytes[6]) != kWinCertTypePkcsSignedData ||
        length < kWinCertHeaderSize || length > table_size) {
        return webshell::error("malformed signature");
    }
    // A length of 1509 rounds up to 1512; a table of 3024 bytes would leave room for another
    // entry.
    if (round_up_8(length) < table_size) return webshell::error("more than one signature");

    // The DER element's own length fixes where the signature ends; everything
    // after it must be at most 7 zero bytes of padding.
    DerReader reader{std::span<const std::uint8_t>(bytes).subspan(kWinCertHeaderSize)};
    const auto element = reader.next(kDerSequence);
    if (!element) return webshell::error("malformed signature");
    const std::uint64_t signed_end = kWinCertHeaderSize + element->whole.size();
    // With a 1501-byte element signed_end is 1509, so table_size must be 1512. The length field
    // may be either 1509 or 1512, that is, without or with the padding, and the last three bytes
    // must be zero.
    if (round_up_8(signed_end) != table_size || (length != signed_end && length != table_size)) {
        return webshell::error("malformed signature");
    }
    for (std::uint64_t i = signed_end; i < table_size; ++i) {
        if (bytes[i] != 0) return webshell::error("malformed signature");
    }
    // The element only points into the local buffer, so its bytes are copied out before that
    // buffer goes away.
    layout.pkcs7.assign(element->whole.begin(), element->whole.end());
    return layout;
}

webshell::Result<std::vector<std::uint8_t>> pe_image_digest(const ByteSource& file, const PeSignatureLayout& layout,
                                                            const EVP_MD* md) {
    WEBSHELL_TRY_LET(started, start_digest(md));
    const webshell::MdCtxPtr ctx = std::move(started);
    const std::uint64_t checksum_end = layout.checksum_offset + 4;
    const std::uint64_t cert_dir_end = layout.cert_dir_offset + 8;
    // With a PE32 header at 128, the checksum is at 216 and the table entry at 280, so the three
    // ranges are 0 to 215, 220 to 279, and 288 up to the table.
    WEBSHELL_TRY(digest_range(ctx.get(), file, 0, layout.checksum_offset));
    WEBSHELL_TRY(digest_range(ctx.get(), file, checksum_end, layout.cert_dir_offset - checksum_end));
    WEBSHELL_TRY(digest_range(ctx.get(), file, cert_dir_end, layout.cert_table_offset - cert_dir_end));
    return finish_digest(ctx.get(), md);
}

}  // namespace kivro::signature::authenticode
