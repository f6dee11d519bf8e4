// What a right-click in the page offers. The window is an application's,
// not a browser's: editing, copying and spelling suggestions, never an item
// that opens a window, navigates or saves a file behind the window's own
// rules. The core picks the items from plain facts about the spot clicked;
// the backend reads those facts from its engine, carries each item out with
// the engine's own action and draws the menu.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace webshell {

enum class ContextItem : std::uint8_t {
    separator,
    spelling_guess,  // replaces the misspelled word with the checker's suggestion number `guess`
    no_guesses,      // a misspelled word the checker has nothing for (shown, not chosen)
    cut,
    copy,
    paste,
    paste_as_plain_text,
    select_all,
    copy_link,           // the link's address
    copy_image,          // the image itself
    copy_image_address,
    copy_video_address,
    copy_audio_address,
    inspect,  // the engine's inspector, only where developer tools are on
};

enum class ClickedMedia : std::uint8_t { none, video, audio };

// Where the user right-clicked, as the engine tells it.
struct ContextFacts {
    bool editable = false;   // a text field or editable content
    bool rich_text = false;  // editable content that takes formatted text, so plain pasting differs
    bool selection = false;  // over selected text
    bool link = false;
    bool image = false;
    ClickedMedia media = ClickedMedia::none;
    bool misspelled = false;  // the word there is marked as misspelled
    std::size_t guesses = 0;  // how many suggestions the checker has for it (the words are the engine's)
    bool inspector = false;   // developer tools are on in this view
};

struct ContextEntry {
    ContextItem item = ContextItem::separator;
    std::size_t guess = 0;  // for spelling_guess: which suggestion, 0 the checker's best

    bool operator==(const ContextEntry&) const = default;
};

// The menu, in order: groups of items with one separator between two
// groups. Empty: no menu shows at all.
std::vector<ContextEntry> context_menu_entries(const ContextFacts& facts);

}  // namespace webshell
