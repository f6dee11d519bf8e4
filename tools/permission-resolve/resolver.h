// Resolves the permission, set and capability files into the C++ source of
// the shell's allow and deny tables. Any file that does not parse, or that
// names what it may not, is refused with "permission data FILE: WHAT".
#pragma once

#include <string>
#include <vector>

#include "webshell/core/result.h"

namespace kivro::permission_resolve {

struct DataFile {
    std::string path;  // for messages
    std::string text;
};

struct Inputs {
    std::vector<DataFile> permissions;   // {"permissions": [{identifier, allow, deny}]}
    std::vector<DataFile> sets;          // {"sets": [{identifier, commands}]}
    std::vector<DataFile> capabilities;  // {identifier, windows, webviews, local, remote, permissions}
};

webshell::Result<std::string> resolve(const Inputs& inputs);

}  // namespace kivro::permission_resolve
