// Feeds arbitrary bytes to the .deb member layout parser; every range it
// returns must lie inside the input.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "update/signature/deb_layout.h"

using namespace kivro::signature;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::string_view bytes(reinterpret_cast<const char*>(data), size);
    auto layout = parse_deb_layout(MemorySource(bytes));
    if (layout) {
        const DebLayout& l = layout.value();
        for (const ByteRange& r : {l.debian_binary, l.control, l.data, l.origin_signature})
            if (!range_inside(r.offset, r.size, size)) std::abort();
        if (l.origin_signature.size == 0 || l.origin_signature.size > kMaxOriginSignatureSize) std::abort();
    }
    return 0;
}
