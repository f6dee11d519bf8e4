// What the window says about its downloads, in the user's language: Persian
// for a Persian locale, English otherwise.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace webshell {

enum class Language { english, persian };

// From a locale name as the C library gives it ("fa_IR.UTF-8", "en", "C").
Language language_of_locale(std::string_view locale);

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

}  // namespace webshell
