// Where the shell's web-process extension lies: a folder named relative to
// the program, so the installed package and a build tree (which mirrors the
// installed layout) each find their own.
#pragma once

#include <string>

#include "webshell/core/result.h"

namespace webshell::gtk {

// The folder holding the extension; an error when the extension is not
// there, naming the path looked at.
Result<std::string> web_extension_directory();

}  // namespace webshell::gtk
