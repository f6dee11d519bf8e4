// Feeds arbitrary bytes to the ELF section table reader; the sections it
// returns must lie inside the input and not overlap.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "update/signature/elf_sections.h"

using namespace kivro::signature;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::string_view bytes(reinterpret_cast<const char*>(data), size);
    auto found = find_appimage_sections(MemorySource(bytes));
    if (found) {
        const ByteRange& s = found.value().signature;
        const ByteRange& k = found.value().key;
        if (!range_inside(s.offset, s.size, size) || !range_inside(k.offset, k.size, size)) std::abort();
        if (s.offset < k.offset + k.size && k.offset < s.offset + s.size) std::abort();
        if (s.size == 0 || k.size == 0) std::abort();
    }
    return 0;
}
