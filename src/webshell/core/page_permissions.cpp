/*
 * Judges requests by three sources in a fixed order: page coverage, then the list of kinds granted
 * unasked, then the stored answer. decide() settles a whole request, state() a single kind for a
 * query, and both read what remember() wrote. Answers are stored under origin and kind name,
 * without the window label, so one answer serves an origin in each covered window. Nothing here
 * shows a prompt: on ask, that is left to the caller.
 */
#include "webshell/core/page_permissions.h"

#include <algorithm>
#include <array>

#include "webshell/core/state/remembered_state.h"

namespace webshell {
namespace {

struct KindName {
    PermissionKind kind;
    std::string_view name;
};
// The names are both part of the storage key and the words accepted in queries; under a changed
// name, answers kept earlier would no longer be found. Order does not matter, as both lookups scan
// by value.
constexpr std::array kNames{
    KindName{PermissionKind::notifications, "notifications"},
    KindName{PermissionKind::microphone, "microphone"},
    KindName{PermissionKind::camera, "camera"},
    KindName{PermissionKind::screen, "display-capture"},
    KindName{PermissionKind::clipboard_read, "clipboard-read"},
    KindName{PermissionKind::geolocation, "geolocation"},
    KindName{PermissionKind::persistent_storage, "persistent-storage"},
    KindName{PermissionKind::pointer_lock, "pointer-lock"},
    KindName{PermissionKind::protected_media, "protected-media"},
    KindName{PermissionKind::device_list, "device-list"},
    KindName{PermissionKind::storage_access, "storage-access"},
    KindName{PermissionKind::screen_wake_lock, "screen-wake-lock"},
    KindName{PermissionKind::other, "other"},
};

constexpr std::string_view kAllow = "allow";
constexpr std::string_view kDeny = "deny";

}  // namespace

std::string_view permission_kind_name(PermissionKind kind) {
    for (const auto& entry : kNames)
        if (entry.kind == kind) return entry.name;
    return "other";
}

// "device-list", "storage-access" and "other" are in the table but still give null, since the
// second test drops kinds that are not asked about.
std::optional<PermissionKind> permission_kind_from_query(std::string_view name) {
    for (const auto& entry : kNames) {
        if (entry.name == name && permission_kind_is_asked(entry.kind)) return entry.kind;
    }
    return std::nullopt;
}

bool permission_kind_is_asked(PermissionKind kind) {
    switch (kind) {
        case PermissionKind::device_list:     // follows the microphone and camera answers
        case PermissionKind::storage_access:  // third-party cookies stay blocked
        case PermissionKind::other:           // nothing to name in a prompt
            return false;
        default:
            return true;
    }
}

PermissionPolicy::PermissionPolicy(PagePermissions rules, std::shared_ptr<RememberedState> remembered)
    : rules_(std::move(rules)), remembered_(std::move(remembered)) {}

bool PermissionPolicy::covered(std::string_view origin, std::string_view window_label) const {
    // Calling an empty std::function throws, so it is tested first.
    return rules_.covered && rules_.covered(origin, window_label);
}

std::optional<bool> PermissionPolicy::remembered(std::string_view origin, PermissionKind kind) const {
    if (!remembered_) return std::nullopt;
    const auto answer = remembered_->get(state_key::permission(origin, permission_kind_name(kind)));
    if (answer == kAllow) return true;
    if (answer == kDeny) return false;
    return std::nullopt;  // nothing, or a value that is not ours: ask again
}

bool PermissionPolicy::without_prompt(PermissionKind kind) const {
    return std::ranges::find(rules_.without_prompt, kind) != rules_.without_prompt.end();
}

PermissionVerdict PermissionPolicy::decide(const PermissionAsk& ask) const {
    // Frames of the page and every page outside the application's own get
    // nothing, and are never asked about.
    if (!ask.main_frame || ask.kinds.empty() || !covered(ask.origin, ask.window_label)) return PermissionVerdict::deny;
    // One refused kind refuses the whole request, even after must_ask is set: microphone allowed
    // and camera unanswered gives ask, microphone unanswered and camera denied gives deny.
    bool must_ask = false;
    for (const PermissionKind kind : ask.kinds) {
        if (kind == PermissionKind::device_list) {
            // Device names only once a capture device has been allowed.
            const bool any = remembered(ask.origin, PermissionKind::microphone).value_or(false) ||
                             remembered(ask.origin, PermissionKind::camera).value_or(false);
            if (!any) return PermissionVerdict::deny;
            continue;
        }
        if (!permission_kind_is_asked(kind)) return PermissionVerdict::deny;
        // Comes before the stored answer, so an earlier deny does not count for a kind on this
        // list.
        if (without_prompt(kind)) continue;
        const auto answer = remembered(ask.origin, kind);
        // An empty optional does not equal false, so only a stored deny returns here; an
        // unanswered kind goes on to the next test.
        if (answer == false) return PermissionVerdict::deny;
        if (!answer) must_ask = true;
    }
    return must_ask ? PermissionVerdict::ask : PermissionVerdict::allow;
}

PermissionState PermissionPolicy::state(std::string_view origin, std::string_view window_label,
                                        PermissionKind kind) const {
    if (!covered(origin, window_label) || !permission_kind_is_asked(kind)) return PermissionState::denied;
    if (without_prompt(kind)) return PermissionState::granted;
    const auto answer = remembered(origin, kind);
    if (!answer) return PermissionState::prompt;
    return *answer ? PermissionState::granted : PermissionState::denied;
}

// Stops at the first failed write, with the kinds before it already kept. Earlier answers are
// overwritten: if microphone was allowed and a joint request with camera is then refused, both are
// stored as deny.
Result<void> PermissionPolicy::remember(std::string_view origin, std::span<const PermissionKind> kinds, bool allowed) {
    if (!remembered_) return error("nothing to remember answers in");
    for (const PermissionKind kind : kinds) {
        if (!permission_kind_is_asked(kind) || without_prompt(kind)) continue;
        auto kept = remembered_->set(state_key::permission(origin, permission_kind_name(kind)), allowed ? kAllow : kDeny);
        if (!kept) return kept;
    }
    return {};
}

}  // namespace webshell
