// Every text the shell itself shows the user or a page, in one table with
// one language rule: Persian for a Persian locale, English otherwise. Each
// part of the shell has its section here.
#pragma once

#include <cstdint>
#include <span>
#include <optional>
#include <string>
#include <string_view>

#include "webshell/core/downloads/download_failure.h"
#include "webshell/core/page_permissions.h"

namespace webshell {

enum class Language { english, persian };

// The one rule, from the user's first locale name as the system gives it
// ("fa_IR.UTF-8", "fa", "en", "C"; empty when it gives none).
Language user_language(std::string_view locale);

// ---- downloads ---------------------------------------------------------------

// A size as the desktop writes it: "512 bytes", "1.2 kB", "3.4 MB" (units of
// a thousand).
std::string size_text(std::uint64_t bytes);

class DownloadWords {
  public:
    explicit DownloadWords(Language language) : persian_(language == Language::persian) {}

    // The save chooser's title.
    std::string save_title(std::string_view name) const;
    // While it runs; sizes come already written ("1.2 MB"). No percent and
    // no total when the server announced no length.
    std::string saving(std::string_view name, std::optional<int> percent, std::string_view received,
                       std::optional<std::string_view> total) const;
    std::string saved(std::string_view name, std::string_view folder) const;
    // `reason` is one of reason()'s.
    std::string failed(std::string_view name, std::string_view reason) const;
    // Why it failed, in a few words.
    std::string_view reason(DownloadFailure failure) const;
    // A file took the chosen name while the download ran.
    std::string saved_instead(std::string_view chosen, std::string_view name) const;

    // What a download is called in its row before a name was chosen.
    std::string_view unnamed() const;
    std::string_view finished_title() const;
    std::string_view cancel() const;
    std::string_view open_folder() const;
    std::string_view dismiss() const;

  private:
    bool persian_;
};

// ---- a page that ended ---------------------------------------------------------

class RecoveryWords {
  public:
    explicit RecoveryWords(Language language) : persian_(language == Language::persian) {}

    // The notice while the page loads again after its process ended.
    std::string_view page_reloaded() const;

  private:
    bool persian_;
};

// ---- the pages' permission prompts and notifications ----------------------------

// The words of the prompt that asks the user about a page's request: the
// question names the page's origin and what it asks for.
struct PermissionPromptText {
    std::string title;     // the prompt window's title
    std::string question;  // names the origin and the kinds
    std::string detail;    // what the answer means
    std::string allow;     // button labels; '_' marks the access key
    std::string deny;
    bool right_to_left = false;
};

PermissionPromptText permission_prompt_text(Language language, std::string_view origin,
                                            std::span<const PermissionKind> kinds);

// The label of a page notification's click, where the service shows one.
std::string_view notification_open_label(Language language);

// ---- the desktop's services: tray icons, notifications, the instance, the start --

// The words of what the shell says about the desktop around it. A page reads
// them as its calls' errors and matches them, and the log lines go to
// whoever reads the shell's output, so they are the same in every language.
namespace desktop_texts {

// Tray icons (a page's tray.create hears these).
inline constexpr std::string_view kNoTrayHost = "tray icons need a status-notifier host, and this desktop has none";
inline constexpr std::string_view kBusSilent = "the bus did not answer";
std::string no_session_bus(std::string_view reason);
std::string cannot_publish_tray_icon(std::string_view reason);
std::string cannot_publish_tray_menu(std::string_view reason);
std::string tray_name_taken(std::string_view name);
// A log line: a watcher that came later would not show an icon already made.
std::string tray_refused_later(std::string_view reason);

// The session bus (the reasons after "no session bus: ").
inline constexpr std::string_view kNoBusNamed = "none is named in the environment";
inline constexpr std::string_view kCannotConnect = "cannot connect";
inline constexpr std::string_view kConnectionClosed = "the connection closed";

// The desktop's notification service.
inline constexpr std::string_view kNoNotificationService = "no notification service";
inline constexpr std::string_view kNotificationServiceSilent = "the notification service did not answer";
// A log line; `reason` may be empty.
std::string notification_bus_closed(std::string_view reason);

// Opening an address in the user's own programs (a log line).
std::string cannot_open_outside(std::string_view uri, std::string_view reason);

// The single instance (log lines).
std::string cannot_claim_instance(std::string_view name, std::string_view reason);
std::string owner_did_not_raise(std::string_view reason);

// The start: the toolkit has no display to draw on.
inline constexpr std::string_view kNoDisplay = "cannot open a display";
// The start: where the engine's page-side part (the page API's carrier) lies.
inline constexpr std::string_view kNoProgramPath = "cannot find the program's own path";
std::string extension_missing(std::string_view file);
// Fatal: the extension is there but the engine did not load it.
std::string extension_did_not_load(std::string_view folder);
// A log line: the media framework did not say within `waited_ms` whether
// it can record, so a window's pages go without a recorder.
std::string recorder_unanswered(long long waited_ms);

// The application's own folders and files (log lines at the start, or when
// the remembered state is written); `reason` is the system's.
std::string no_user_folder(std::string_view which);
std::string cannot_create_folder(std::string_view path, std::string_view reason);
std::string cannot_make_private(std::string_view path, std::string_view reason);
std::string cannot_write_file(std::string_view path);

// A pasted image the shell could not keep as a file for the page (a log
// line, with the reason below or the system's).
std::string cannot_keep_pasted_image(std::string_view reason);
inline constexpr std::string_view kClipboardHoldsNoImage = "the clipboard holds no image";
std::string cannot_make_folder_in(std::string_view folder);
std::string cannot_encode_image(std::string_view reason);
std::string cannot_write_image(std::string_view reason);

}  // namespace desktop_texts

// The lines the core writes to the shell's log about its own work; the same
// in every language, like the desktop's.
namespace log_texts {

std::string cannot_open_child_window(std::string_view reason);
std::string cannot_remember_zoom(std::string_view reason);
std::string cannot_keep_state(std::string_view reason);
std::string download_failed(std::string_view detail);
std::string dropping_notifications(std::string_view window, unsigned most, long long seconds);
// `reason` is page_end_reason's.
std::string page_ended(std::string_view window, std::string_view reason);
std::string page_ended_again(std::string_view window, std::string_view reason);

}  // namespace log_texts

// The direction a menu's or a prompt's text reads in: right to left for a
// Persian interface.
bool right_to_left(Language language);

}  // namespace webshell
