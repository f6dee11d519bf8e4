#include "webshell/brotli/brotli_decoder.h"

#include <brotli/decode.h>

namespace webshell {

std::optional<std::size_t> brotli_decode(std::span<const std::uint8_t> compressed, std::span<std::uint8_t> out) {
    std::size_t written = out.size();
    const auto status = BrotliDecoderDecompress(compressed.size(), compressed.data(), &written, out.data());
    if (status != BROTLI_DECODER_RESULT_SUCCESS) return std::nullopt;
    return written;
}

}  // namespace webshell
