/*
 * Builds the sentences the shell shows its user, in Persian or English, and the English-only lines
 * meant for pages and the log. A locale name becomes a Language through user_language; the word
 * classes keep that choice as one flag, and their methods pick a sentence by it. Sentences are put
 * together by join, and names, folders and the like pass through isolated where their direction
 * could disturb the words around them. Nothing is remembered between calls, so they may come in
 * any order. Functions that return a string_view hand out string literals, which live as long as
 * the program; the others return a string the caller owns.
 */
#include "webshell/core/text/user_texts.h"

#include <cstdio>
#include <initializer_list>
#include <iterator>

namespace webshell {
namespace {

// Names and folders keep their own direction inside a sentence.
constexpr std::string_view kIsolate = "\u2068";
// U+2068 takes its direction from the first strongly directed letter after it, and U+2069 closes
// it. An isolate left open would reach to the end of the paragraph, so the two must be written as
// a pair.
constexpr std::string_view kEndIsolate = "\u2069";

// The marks become part of the bytes, three before and three after, so "a.zip" comes back as 11
// bytes. The result is for display only and must not be used as a path or compared with a file
// name.
std::string isolated(std::string_view text) {
    std::string out(kIsolate);
    out += text;
    out += kEndIsolate;
    return out;
}

// Adds no separator, so spaces and punctuation belong in the parts. The views need to stay valid
// only until the call returns: a temporary such as std::to_string(...) in the braced list lives
// that long, and its bytes are copied into the result.
std::string join(std::initializer_list<std::string_view> parts) {
    std::string out;
    for (auto part : parts) out += part;
    return out;
}

}  // namespace

// Matches the language code alone, not just its first letters: "fa", "fa_IR.UTF-8" and "fa-IR" are
// Persian, while "fat" is English because a further letter follows. The test is case-sensitive,
// and an empty name falls to English.
Language user_language(std::string_view locale) {
    // The size test must come before the look at locale[2]: with "fa" alone there is no third
    // character to read.
    const bool persian = locale.starts_with("fa") && (locale.size() == 2 || locale[2] == '_' || locale[2] == '.' ||
                                                      locale[2] == '@' || locale[2] == '-');
    return persian ? Language::persian : Language::english;
}

// Divides by 1000 until the value is below 1000 or the units run out. 1234567 becomes 1234.567 kB,
// then 1.234567 MB, and is written "1.2 MB".
std::string size_text(std::uint64_t bytes) {
    // Small counts stay exact and have no decimals: 0 gives "0 bytes", 1 gives "1 byte" and 999
    // gives "999 bytes".
    if (bytes < 1000) return std::to_string(bytes) + (bytes == 1 ? " byte" : " bytes");
    constexpr const char* kUnits[] = {"kB", "MB", "GB", "TB", "PB", "EB"};
    double value = static_cast<double>(bytes) / 1000.0;
    std::size_t unit = 0;
    // The second condition keeps `unit` inside the table. The largest 64-bit count is about 18.4
    // EB, so the listed units cover the whole range of the argument; a shorter table would rely on
    // this bound.
    while (value >= 1000.0 && unit + 1 < std::size(kUnits)) {
        value /= 1000.0;
        ++unit;
    }
    char text[32];
    std::snprintf(text, sizeof text, "%.1f %s", value, kUnits[unit]);
    return text;
}

// The name stands between quotation marks here and gets no isolate marks, unlike in the other
// download sentences.
std::string DownloadWords::save_title(std::string_view name) const {
    return persian_ ? join({"ذخیرهٔ «", name, "»"}) : join({"Save \u201C", name, "\u201D"});
}

// The amount grows from the inside out: first what was received, then the total, then the percent
// around both. With 40, "4.0 MB" and "10.0 MB" the English line ends in "40% (4.0 MB of 10.0 MB)";
// with neither percent nor total it ends in "4.0 MB".
std::string DownloadWords::saving(std::string_view name, std::optional<int> percent, std::string_view received,
                                  std::optional<std::string_view> total) const {
    std::string amount(received);
    if (total) amount = persian_ ? join({received, " از ", *total}) : join({received, " of ", *total});
    // Tested apart from the total, so a percent without a total also reads well: "40% (4.0 MB)".
    if (percent) amount = std::to_string(*percent) + "% (" + amount + ")";
    const std::string file = isolated(name);
    // Only the Persian line isolates the amount, since its digits and Latin units would otherwise
    // be reordered among the right-to-left words.
    return persian_ ? join({"در حال ذخیرهٔ ", file, " — ", isolated(amount)})
                    : join({"Saving ", file, " \u2014 ", amount});
}

std::string DownloadWords::saved(std::string_view name, std::string_view folder) const {
    return persian_ ? join({isolated(name), " در ", isolated(folder), " ذخیره شد"})
                    : join({"Saved ", isolated(name), " in ", isolated(folder)});
}

// The English line leaves the reason bare because reason() gives English words for the same flag;
// the Persian one isolates it, so a reason in another script also keeps its order.
std::string DownloadWords::failed(std::string_view name, std::string_view reason) const {
    return persian_ ? join({"ذخیرهٔ ", isolated(name), " ممکن نشد: ", isolated(reason)})
                    : join({"Could not save ", isolated(name), ": ", reason});
}

// The switch has no default, so a compiler that warns of unhandled enumerators can point out a new
// failure kind here. Until it has words of its own, such a kind leaves the switch and gets the
// general sentence, as `other` does.
std::string_view DownloadWords::reason(DownloadFailure failure) const {
    switch (failure) {
        case DownloadFailure::no_space: return persian_ ? "فضای خالی دیسک تمام شده است" : "No space left on device";
        case DownloadFailure::no_permission: return persian_ ? "اجازهٔ نوشتن در این پوشه نیست" : "Permission denied";
        case DownloadFailure::no_folder: return persian_ ? "پوشه دیگر وجود ندارد" : "The folder no longer exists";
        case DownloadFailure::cannot_write: return persian_ ? "پرونده نوشته نشد" : "The file could not be written";
        case DownloadFailure::network: return persian_ ? "اتصال قطع شد" : "Connection lost";
        case DownloadFailure::server: return persian_ ? "سرور پرونده را نداد" : "The server refused the file";
        case DownloadFailure::no_free_name: return persian_ ? "نام آزادی برای پرونده نماند" : "No free file name";
        case DownloadFailure::other: break;
    }
    return persian_ ? "خطایی پیش‌بینی‌نشده رخ داد" : "An unexpected error occurred";
}

// `chosen` is the name the user asked for and `name` the one the file really got. Both are plain
// views, so swapped arguments would compile and tell the user the opposite.
std::string DownloadWords::saved_instead(std::string_view chosen, std::string_view name) const {
    return persian_ ? join({"پرونده‌ای به نام ", isolated(chosen), " پیدا شد؛ دانلود با نام ", isolated(name),
                            " ذخیره شد"})
                    : join({"A file named ", isolated(chosen), " appeared meanwhile; saved as ", isolated(name)});
}

std::string_view DownloadWords::unnamed() const { return persian_ ? "دانلود" : "download"; }
std::string_view DownloadWords::finished_title() const { return persian_ ? "دانلود تمام شد" : "Download finished"; }
std::string_view DownloadWords::cancel() const { return persian_ ? "لغو" : "Cancel"; }
std::string_view DownloadWords::open_folder() const { return persian_ ? "باز کردن پوشه" : "Open folder"; }
std::string_view DownloadWords::dismiss() const { return persian_ ? "بستن" : "Dismiss"; }

std::string_view RecoveryWords::page_reloaded() const {
    return persian_ ? "صفحه از کار افتاد و دوباره بارگذاری شد." : "The page stopped working and was loaded again.";
}

// ---- the pages' permission prompts and notifications ----------------------------

namespace {

// Both views point at string literals, so a KindWords may be copied and kept freely.
struct KindWords {
    std::string_view english;
    std::string_view persian;
};

// Each phrase has to fit the sentence that permission_prompt_text builds around it: the English
// one follows "wants to" and so starts with a plain verb, the Persian one is a noun phrase that
// follows the word for permission.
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
        case PermissionKind::screen_wake_lock: return {"keep your screen on", "روشن نگه‌داشتن صفحه‌نمایش"};
        // These kinds are listed without words of their own and share the general phrase below.
        // Naming them keeps the switch complete without a default.
        case PermissionKind::device_list:
        case PermissionKind::storage_access:
        case PermissionKind::other: break;
    }
    return {"use a feature of this computer", "استفاده از یکی از امکانات این رایانه"};
}

// One kind gives its phrase alone, two are linked by "and", and three give "a, b and c". The order
// is the caller's, nothing is merged, and an empty span gives an empty string.
std::string join_kinds(std::span<const PermissionKind> kinds, bool persian) {
    std::string out;
    for (std::size_t i = 0; i < kinds.size(); ++i) {
        // The separator is written before an entry, so the first gets none; i + 1 == kinds.size()
        // marks the last entry, which takes the word for "and" instead of a comma.
        if (i > 0) out += persian ? (i + 1 == kinds.size() ? " و " : "، ") : (i + 1 == kinds.size() ? " and " : ", ");
        const auto words = words_for(kinds[i]);
        out += persian ? words.persian : words.english;
    }
    return out;
}

}  // namespace

PermissionPromptText permission_prompt_text(Language language, std::string_view origin,
                                            std::span<const PermissionKind> kinds) {
    const bool persian = language == Language::persian;
    PermissionPromptText text;
    if (persian) {
        // A right-to-left mark first: the sentence starts with the origin,
        // whose Latin letters would otherwise make the whole line read
        // left-to-right. The origin is isolated left-to-right so its own
        // punctuation stays in place.
        const std::string isolated = "\u200f\u2066" + std::string(origin) + "\u2069";
        text.title = "درخواست اجازه";
        // `isolated` is the local string above, which hides the helper function of the same name
        // in this block. The helper would let the first strong letter decide the direction, while
        // U+2066 fixes it left-to-right.
        text.question = isolated + " اجازهٔ " + join_kinds(kinds, true) + " می‌خواهد.";
        text.detail = "پاسخ شما برای این نشانی به خاطر سپرده می‌شود.";
        text.allow = "_اجازه بده";
        text.deny = "اجازه _نده";
    } else {
        text.title = "Permission request";
        text.question = std::string(origin) + " wants to " + join_kinds(kinds, false) + ".";
        text.detail = "Your answer is remembered for this site.";
        text.allow = "_Allow";
        // The underscore stands before D so that this button's access key differs from the A of
        // the allowing one. A new wording must keep the two keys apart, in Persian too.
        text.deny = "_Don't Allow";
    }
    text.right_to_left = webshell::right_to_left(language);
    return text;
}

std::string_view notification_open_label(Language language) {
    return language == Language::persian ? "باز کردن" : "Open";
}

// ---- the desktop's services ------------------------------------------------------

namespace desktop_texts {

// The functions in this namespace take no Language, because their words must be the same
// everywhere. The fixed part comes from here and the variable part is inserted as it was given,
// with no isolate marks that would change the text a page matches.
std::string no_session_bus(std::string_view reason) { return join({"no session bus: ", reason}); }
std::string cannot_publish_tray_icon(std::string_view reason) { return join({"cannot publish the tray icon: ", reason}); }
std::string cannot_publish_tray_menu(std::string_view reason) { return join({"cannot publish the tray menu: ", reason}); }
std::string tray_name_taken(std::string_view name) { return join({"the bus name ", name, " is taken"}); }
std::string tray_refused_later(std::string_view reason) {
    return join({"a status-notifier watcher refused the tray icon: ", reason});
}
std::string notification_bus_closed(std::string_view reason) {
    // An empty reason would leave bare parentheses, so it is replaced: the line then reads
    // "connection closed (no reason given)".
    return join({"the notification service's bus connection closed (", reason.empty() ? "no reason given" : reason,
                 "); the next notice connects again"});
}
std::string cannot_open_outside(std::string_view uri, std::string_view reason) {
    return join({"cannot open ", uri, ": ", reason});
}
std::string cannot_claim_instance(std::string_view name, std::string_view reason) {
    return join({"cannot claim ", name, " on the session bus: ", reason});
}
std::string owner_did_not_raise(std::string_view reason) {
    return join({"the running shell did not raise its window: ", reason});
}
std::string extension_missing(std::string_view file) { return join({"the web extension is missing: ", file}); }
std::string extension_did_not_load(std::string_view folder) {
    return join({"cannot run: the web extension in ", folder, " did not load"});
}
std::string recorder_unanswered(long long waited_ms) {
    return join({"the media framework did not say within ", std::to_string(waited_ms),
                 " ms whether it can record: this window's pages get no MediaRecorder"});
}
std::string no_user_folder(std::string_view which) { return join({"the user has no ", which, " folder"}); }
std::string cannot_create_folder(std::string_view path, std::string_view reason) {
    return join({"cannot create ", path, ": ", reason});
}
std::string cannot_make_private(std::string_view path, std::string_view reason) {
    return join({"cannot make ", path, " private: ", reason});
}
std::string cannot_write_file(std::string_view path) { return join({"cannot write ", path}); }
std::string cannot_keep_pasted_image(std::string_view reason) {
    return join({"cannot keep the pasted image for the page: ", reason});
}
std::string cannot_make_folder_in(std::string_view folder) { return join({"cannot make a folder in ", folder}); }
std::string cannot_encode_image(std::string_view reason) { return join({"cannot encode the image: ", reason}); }
std::string cannot_write_image(std::string_view reason) { return join({"cannot write the image: ", reason}); }

}  // namespace desktop_texts

namespace log_texts {

std::string cannot_open_child_window(std::string_view reason) { return join({"cannot open a child window: ", reason}); }
std::string cannot_remember_zoom(std::string_view reason) { return join({"cannot remember the zoom level: ", reason}); }
std::string cannot_keep_state(std::string_view reason) { return join({"cannot keep the remembered state: ", reason}); }
std::string download_failed(std::string_view detail) { return join({"a download failed: ", detail}); }
// For window "main" with 20 and 10 the line reads "dropping notifications of window main: more
// than 20 in 10 s". The numbers come from the caller, so the text follows a changed limit.
std::string dropping_notifications(std::string_view window, unsigned most, long long seconds) {
    return join({"dropping notifications of window ", window, ": more than ", std::to_string(most), " in ",
                 std::to_string(seconds), " s"});
}
// This line and the next function's also announce what happens next, a reload or the failure page,
// so the caller must pick the one that matches what it goes on to do.
std::string page_ended(std::string_view window, std::string_view reason) {
    return join({"the page of window ", window, " ended (", reason, "): loading it again"});
}
std::string page_ended_again(std::string_view window, std::string_view reason) {
    return join({"the page of window ", window, " ended again (", reason, "): showing the failure page"});
}

}  // namespace log_texts

// The prompt above and the tray commands both take their direction from here. A further
// right-to-left language has to be added to this test, or its text would be laid out
// left-to-right.
bool right_to_left(Language language) { return language == Language::persian; }

}  // namespace webshell
