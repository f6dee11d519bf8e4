// Finds the two signature sections of an AppImage in its ELF section table.
#pragma once

#include "update/signature/byte_source.h"
#include "update/signature/deb_layout.h"
#include "webshell/core/result.h"

namespace kivro::signature {

struct AppImageSections {
    ByteRange signature;  // ".sha256_sig": armored signature, zero-padded
    ByteRange key;        // ".sig_key": the maker's own key; never trusted
};

// Sections larger than this are refused; real ones are a few KiB.
inline constexpr uint64_t kMaxSignatureSectionSize = 1024 * 1024;

// Reads the section table of an ELF32 or ELF64 file (either byte order) and
// returns exactly one ".sha256_sig" and one ".sig_key", both with contents
// inside the file and not overlapping each other.
webshell::Result<AppImageSections> find_appimage_sections(const ByteSource& file);

}  // namespace kivro::signature
