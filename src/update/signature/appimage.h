// The embedded signature of an AppImage.
#pragma once

#include <cstdint>
#include <string>

#include "update/signature/byte_source.h"
#include "update/signature/elf_sections.h"
#include "update/signature/publisher.h"
#include "webshell/core/result.h"

namespace kivro::signature {

// Lower-case hex SHA-256 of the whole file, with the contents of both
// signature sections counted as zeros: the text the signature covers.
webshell::Result<std::string> appimage_digest(const ByteSource& file, const AppImageSections& sections);

// The ".sha256_sig" section must hold an armored detached signature by a
// pinned key over appimage_digest(), followed by zeros only. The key the file
// carries in ".sig_key" is never used.
webshell::Result<void> verify_appimage(const ByteSource& file, const PublisherSetting& publisher, uint64_t now);

}  // namespace kivro::signature
