// Raw bytes payloads travel from the page as standard padded base64 text,
// the one encoding both sides of the bridge have built in.
#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

#include "webshell/core/result.h"

namespace webshell {

// Strict: standard alphabet, length a multiple of four, "=" only at the end.
Result<std::vector<std::uint8_t>> decode_bytes_payload(std::string_view text);

}  // namespace webshell
