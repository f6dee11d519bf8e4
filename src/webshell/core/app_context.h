// The one build-time record an application hands to the webview shell: who it
// is, what it packages, and who may call what. Built once, never changed.
#pragma once

#include <cstdint>
#include <span>
#include <string>

#include "webshell/core/origin_cover.h"
#include "webshell/core/command_router.h"
#include "webshell/core/engine_features.h"
#include "webshell/core/packaged_content.h"
#include "webshell/core/page_permissions.h"

namespace webshell {

struct AppIdentity {
    std::string product_name;
    std::string version;
    std::string identifier;  // reverse-domain form
};

struct SemanticVersion {
    unsigned major = 0, minor = 0, patch = 0;
};

struct PackageInfo {
    std::string name;
    SemanticVersion version;
    std::string authors;
    std::string description;
    std::string package_name;
};

struct WindowIcon {
    std::span<const std::uint8_t> rgba;  // 8 bits each of red, green, blue, alpha; rows from the top
    int width = 0;
    int height = 0;
};

struct AppContext {
    AppIdentity identity;
    PackageInfo package;
    PackagedContent content;    // served on the local origin
    WindowIcon default_icon;    // for windows that set none
    PermissionCheck permission; // every command call passes it first
    // The application's own origins: links to any other open in the user's
    // browser, and only covered pages may open child windows.
    OriginCover covered_origin = [](std::string_view) { return false; };
    // When on, every frame of every page gets the shell API object before
    // its own scripts run.
    bool page_api = true;
    EngineFeatures engine;      // for every web view
    PagePermissions page_permissions;  // the pages' own permission requests
};

}  // namespace webshell
