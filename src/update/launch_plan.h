// How each installer kind is started.
#pragma once

#include <string>
#include <vector>

#include "update/installer_name.h"

namespace kivro::update {

struct LaunchPlan {
    bool runs_file_itself;          // true: execute the installer file; false: hand it to `program`
    std::string program;            // the installer's path, or "xdg-open"
    std::vector<std::string> args;  // argv[1..]
};

// ".exe" and ".msi" run themselves with "/S", "/UPDATE", "/R"; ".appimage"
// runs itself with no arguments; a package goes to "xdg-open" as its one
// argument, the full path.
LaunchPlan launch_plan_for(InstallerKind kind, const std::string& path);

}  // namespace kivro::update
