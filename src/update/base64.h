// Decoding of the base64 text that carries an installer to the shell.
#pragma once

#include <string>
#include <string_view>

#include "webshell/core/result.h"

namespace kivro::update {

// Decodes `text` in the standard alphabet. Tab, line feed, carriage return
// and space are skipped; the first "=" ends decoding and whatever follows it
// is ignored; any other character outside the alphabet fails with
// "bad base64". Padding is optional and fewer than eight bits left over at
// the end are dropped, so a lone "Q" decodes to nothing.
webshell::Result<std::string> decode_base64(std::string_view text);

}  // namespace kivro::update
