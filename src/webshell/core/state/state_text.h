// The text form of the shell's remembered state: a header line, one
// "key=value" line per entry with '%', '=', and control bytes escaped as
// %XX, and a closing line that counts the entries. Anything else (a file
// cut short, a stray byte, a count that does not match) reads as nothing.
#pragma once

#include <map>
#include <optional>
#include <string>
#include <string_view>

namespace webshell::state {

using Entries = std::map<std::string, std::string, std::less<>>;

std::string encode(const Entries& entries);
// Null for text that is not exactly what encode() writes.
std::optional<Entries> decode(std::string_view text);

}  // namespace webshell::state
