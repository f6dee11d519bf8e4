// Writing small JSON texts: replies, event payloads. Reading goes through
// CommandArgs.
#pragma once

#include <string>
#include <string_view>

namespace webshell::json {

// `text` as a JSON string literal. Invalid UTF-8 is replaced by U+FFFD so the
// result is always valid JSON.
std::string quote(std::string_view text);

inline std::string boolean(bool value) { return value ? "true" : "false"; }
inline constexpr std::string_view null = "null";

}  // namespace webshell::json
