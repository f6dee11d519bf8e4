// A parsed value written back as compact JSON text.
#pragma once

#include <string>

#include "webshell/core/json/document.h"

namespace webshell::json {

// No white space; numbers as their literals were written, strings escaped
// as the writer in json_text.h escapes them.
std::string compact(Value value);

}  // namespace webshell::json
