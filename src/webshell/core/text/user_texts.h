// Every text the shell itself shows the user or a page, in one table with
// one language rule: Persian for a Persian locale, English otherwise. Each
// part of the shell has its section here.
#pragma once

#include <cstdint>
#include <span>
#include <optional>
#include <string>
#include <string_view>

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
    std::string failed(std::string_view name, std::string_view reason) const;
    // A file took the chosen name while the download ran.
    std::string saved_instead(std::string_view chosen, std::string_view name) const;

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

}  // namespace webshell
