// What pages may use of the user's machine (microphone, notifications, ...)
// is decided here, in one place, the same for every backend. The application
// says which pages are its own and what they get without asking; the user's
// answers to the prompts are kept in the remembered state.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "webshell/core/result.h"

namespace webshell {

class RememberedState;

enum class PermissionKind : std::uint8_t {
    notifications,
    microphone,
    camera,
    screen,  // screen capture
    clipboard_read,
    geolocation,
    persistent_storage,
    pointer_lock,
    protected_media,   // encrypted media's key systems
    device_list,       // names and ids of capture devices
    storage_access,    // a third-party frame asking for its cookies
    screen_wake_lock,  // keeping the screen on (a wake lock)
    other,             // a request the backend does not know
};

// The name used in the remembered state: "microphone", "clipboard-read", ...
std::string_view permission_kind_name(PermissionKind kind);
// From a name as pages query it (navigator.permissions): "microphone",
// "camera", "geolocation", "notifications", "persistent-storage",
// "clipboard-read", "display-capture", "pointer-lock", "screen-wake-lock".
// Null for others.
std::optional<PermissionKind> permission_kind_from_query(std::string_view name);

// Whether a page is one of the application's own: its document's origin and
// the label of the window it is in.
using PageCoverage = std::function<bool(std::string_view origin, std::string_view window_label)>;

struct PagePermissions {
    PageCoverage covered;                      // null: no page is covered
    std::vector<PermissionKind> without_prompt;  // covered pages get these unasked
};

// One request: the document's origin, its window, whether it is the top
// frame's, and what it asks for (a camera-and-microphone request asks both).
struct PermissionAsk {
    std::string_view origin;
    std::string_view window_label;
    bool main_frame = true;
    std::span<const PermissionKind> kinds;
};

enum class PermissionVerdict : std::uint8_t { allow, deny, ask };
enum class PermissionState : std::uint8_t { granted, denied, prompt };

class PermissionPolicy {
  public:
    PermissionPolicy(PagePermissions rules, std::shared_ptr<RememberedState> remembered);

    // allow or deny now, or ask the user (then call remember() with the answer).
    PermissionVerdict decide(const PermissionAsk& ask) const;
    // What a page sees when it queries the state of `kind`.
    PermissionState state(std::string_view origin, std::string_view window_label, PermissionKind kind) const;
    // Keeps the user's answer for each kind; kinds that are never asked about
    // are not kept.
    Result<void> remember(std::string_view origin, std::span<const PermissionKind> kinds, bool allowed);

  private:
    bool covered(std::string_view origin, std::string_view window_label) const;
    std::optional<bool> remembered(std::string_view origin, PermissionKind kind) const;
    bool without_prompt(PermissionKind kind) const;

    PagePermissions rules_;
    std::shared_ptr<RememberedState> remembered_;
};

// Whether the user is ever asked about `kind`; the others are decided by the
// rules alone.
bool permission_kind_is_asked(PermissionKind kind);

}  // namespace webshell
