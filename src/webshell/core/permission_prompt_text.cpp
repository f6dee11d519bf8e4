/*
 * Builds the full set of strings for one permission prompt in a single call and keeps no state
 * between calls. The language is settled once; each requested kind then becomes a verb phrase, the
 * phrases are joined into a list, and the list goes into a sentence around the origin. Both
 * languages share the joining code.
 */
#include "webshell/core/permission_prompt_text.h"

#include "webshell/core/text/user_texts.h"

namespace webshell {
namespace {

// The views point at string literals, so they stay valid after words_for returns. Each phrase must
// fit the sentence around it: the English one follows "wants to".
struct KindWords {
    std::string_view english;
    std::string_view persian;
};

KindWords words_for(PermissionKind kind) {
    switch (kind) {
        case PermissionKind::notifications: return {"show notifications", "نمایش اعلان"};
        case PermissionKind::microphone: return {"use your microphone", "استفاده از میکروفون"};
        case PermissionKind::camera: return {"use your camera", "استفاده از دوربین"};
        case PermissionKind::screen: return {"record your screen", "ضبط صفحه‌نمایش"};
        case PermissionKind::clipboard_read: return {"read your clipboard", "خواندن کلیپ‌بورد"};
        case PermissionKind::geolocation: return {"know your location", "دانستن موقعیت مکانی شما"};
        case PermissionKind::persistent_storage: return {"keep its data on this computer", "نگه‌داشتن داده‌هایش روی این رایانه"};
        case PermissionKind::pointer_lock: return {"lock your mouse pointer", "قفل کردن نشانگر ماوس"};
        case PermissionKind::protected_media: return {"play protected content", "پخش محتوای محافظت‌شده"};
        case PermissionKind::screen_wake_lock:
            return {"keep your screen on", "روشن نگه‌داشتن صفحه‌نمایش"};
        // These kinds share the general phrase after the switch, which also catches a value
        // outside the enum. With no default label, a compiler can warn when a new kind is not
        // listed.
        case PermissionKind::device_list:
        case PermissionKind::storage_access:
        case PermissionKind::other: break;
    }
    return {"use a feature of this computer", "استفاده از یکی از امکانات این رایانه"};
}

std::string join(std::span<const PermissionKind> kinds, bool persian) {
    std::string out;
    for (std::size_t i = 0; i < kinds.size(); ++i) {
        // The separator goes in before each item but the first, and the last item gets the word
        // for "and": three kinds read "a, b and c", two read "a and b".
        if (i > 0) out += persian ? (i + 1 == kinds.size() ? " و " : "، ") : (i + 1 == kinds.size() ? " and " : ", ");
        const auto words = words_for(kinds[i]);
        out += persian ? words.persian : words.english;
    }
    return out;
}

}  // namespace

PermissionPromptText permission_prompt_text(std::string_view language, std::string_view origin,
                                            std::span<const PermissionKind> kinds) {
    const bool persian = user_language(language) == Language::persian;
    PermissionPromptText text;
    if (persian) {
        // A right-to-left mark first: the sentence starts with the origin,
        // whose Latin letters would otherwise make the whole line read
        // left-to-right. The origin is isolated left-to-right so its own
        // punctuation stays in place.
        const std::string isolated = "\u200f\u2066" + std::string(origin) + "\u2069";
        text.title = "درخواست اجازه";
        text.question = isolated + " اجازهٔ " + join(kinds, true) + " می‌خواهد.";
        text.detail = "پاسخ شما برای این نشانی به خاطر سپرده می‌شود.";
        text.allow = "_اجازه بده";
        text.deny = "اجازه _نده";
        // Set only in this branch; English relies on the field's default of false.
        text.right_to_left = true;
    } else {
        text.title = "Permission request";
        text.question = std::string(origin) + " wants to " + join(kinds, false) + ".";
        text.detail = "Your answer is remembered for this site.";
        text.allow = "_Allow";
        text.deny = "_Don't Allow";
    }
    return text;
}

}  // namespace webshell
