// The layout of a signed PE image (.exe, 32- and 64-bit): where the fields
// outside the signed digest are, and the signature blob in the certificate
// table.
#pragma once

#include <cstdint>
#include <vector>

#include <openssl/evp.h>

#include "update/signature/byte_source.h"
#include "webshell/core/result.h"

namespace kivro::signature::authenticode {

struct PeSignatureLayout {
    std::uint64_t checksum_offset = 0;   // 4-byte checksum field of the optional header
    std::uint64_t cert_dir_offset = 0;   // 8-byte certificate-table entry of the data directory
    std::uint64_t cert_table_offset = 0; // the table itself: the rest of the file
    std::vector<std::uint8_t> pkcs7;     // the DER SignedData of the only certificate
};

// Reads the headers and the certificate table. The table must be the last
// thing in the file and hold exactly one PKCS#7 certificate, padded to 8
// bytes with zeros and nothing else.
webshell::Result<PeSignatureLayout> read_pe_signature(const ByteSource& file);

// The image digest: the whole file except the checksum, the certificate-table
// entry and the certificate table.
webshell::Result<std::vector<std::uint8_t>> pe_image_digest(const ByteSource& file, const PeSignatureLayout& layout,
                                                            const EVP_MD* md);

}  // namespace kivro::signature::authenticode
