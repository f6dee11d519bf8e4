// What a right-click offers, from the facts of the spot clicked: editing,
// copying and suggestions in their groups, nothing else, and no menu where
// nothing is left.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "webshell/core/browsing/context_menu.h"

namespace webshell {
namespace {

// The menu as short words, "-" for a separator and a guess by its number.
std::vector<std::string> words(const std::vector<ContextEntry>& menu) {
    static const char* const kNames[] = {"-",     "guess",          "no guesses", "cut",
                                         "copy",  "paste",          "paste plain", "select all",
                                         "link",  "image",          "image address", "video address",
                                         "audio address", "inspect"};
    std::vector<std::string> out;
    for (const auto& entry : menu) {
        out.push_back(entry.item == ContextItem::spelling_guess ? "guess " + std::to_string(entry.guess)
                                                                : kNames[static_cast<int>(entry.item)]);
    }
    return out;
}

TEST(ContextMenu, OffersOnlyEditingCopyingAndSuggestionsInGroups) {
    using Words = std::vector<std::string>;
    const Words editing{"cut", "copy", "paste", "-", "select all"};
    struct Case {
        const char* name;
        ContextFacts facts;
        Words menu;
    } cases[] = {
        {"the page itself", {}, {}},
        {"a selection", {.selection = true}, {"copy"}},
        {"a link", {.link = true}, {"link"}},
        {"an image", {.image = true}, {"image", "image address"}},
        {"an image in a link, selected", {.selection = true, .link = true, .image = true},
         {"copy", "-", "link", "-", "image", "image address"}},
        {"a video", {.media = ClickedMedia::video}, {"video address"}},
        {"an audio", {.media = ClickedMedia::audio}, {"audio address"}},
        {"a text field", {.editable = true}, editing},
        {"a selection in a text field", {.editable = true, .selection = true}, editing},
        {"formatted text", {.editable = true, .rich_text = true},
         {"cut", "copy", "paste", "paste plain", "-", "select all"}},
        {"a misspelled word", {.editable = true, .misspelled = true, .guesses = 2},
         {"guess 0", "guess 1", "-", "cut", "copy", "paste", "-", "select all"}},
        {"a misspelled word without guesses", {.editable = true, .misspelled = true},
         {"no guesses", "-", "cut", "copy", "paste", "-", "select all"}},
        // Suggestions belong to a field the user can correct.
        {"guesses outside a field", {.misspelled = true, .guesses = 1}, {}},
        {"the page with developer tools", {.inspector = true}, {"inspect"}},
        {"a link with developer tools", {.link = true, .inspector = true}, {"link", "-", "inspect"}},
    };
    for (const auto& c : cases) EXPECT_EQ(words(context_menu_entries(c.facts)), c.menu) << c.name;
}

}  // namespace
}  // namespace webshell
