/*
 * Maps an installer kind to the command that starts it; a kind whose case does not return ends at
 * the xdg-open plan.
 */
#include "update/launch_plan.h"

namespace kivro::update {

LaunchPlan launch_plan_for(InstallerKind kind, const std::string& path) {
    switch (kind) {
        case InstallerKind::Exe:
        case InstallerKind::Msi:
            return {true, path, {"/S", "/UPDATE", "/R"}};
        case InstallerKind::AppImage:
            return {true, path, {}};
        case InstallerKind::Deb:
            break;
    }
    return {false, "xdg-open", {path}};
}

}  // namespace kivro::update
