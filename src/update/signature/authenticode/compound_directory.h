// The directory of an OLE compound file (.msi), read by hand: libgsf shows
// stream contents but not the entries' state bits and times, which the
// package's metadata digest covers.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include <openssl/evp.h>

#include "update/signature/byte_source.h"
#include "webshell/core/result.h"

namespace kivro::signature::authenticode {

struct CompoundEntry {
    std::vector<std::uint8_t> name;  // UTF-16LE, without the terminating zero
    bool storage = false;            // a storage (or the root), else a stream
    std::array<std::uint8_t, 16> class_id{};
    std::array<std::uint8_t, 4> state_bits{};
    std::array<std::uint8_t, 16> times{};  // creation then modification time, as stored
    std::uint64_t size = 0;                // of a stream
    std::vector<std::size_t> children;     // of a storage, sorted by name bytes
};

class CompoundDirectory {
  public:
    // Reads and checks the header, the allocation table and the directory:
    // every entry reached at most once, no duplicate names in a storage.
    static webshell::Result<CompoundDirectory> read(const ByteSource& file);

    const std::vector<CompoundEntry>& entries() const { return entries_; }
    const CompoundEntry& root() const { return entries_[0]; }

    // The digest of the entries' metadata that the "\x05MsiDigitalSignatureEx"
    // stream holds: the root's class ID and state bits, then every entry below
    // it in name order (the two signature streams at the root left out) with
    // name, class ID or 32-bit size, state bits and times.
    webshell::Result<std::vector<std::uint8_t>> metadata_digest(const EVP_MD* md) const;

  private:
    std::vector<CompoundEntry> entries_;
};

// Names of the signature streams, UTF-16LE.
bool is_signature_stream_name(const std::vector<std::uint8_t>& name);
bool is_signature_ex_stream_name(const std::vector<std::uint8_t>& name);

}  // namespace kivro::signature::authenticode
