#include "webshell/core/browsing/context_menu.h"


namespace webshell {

std::vector<ContextEntry> context_menu_entries(const ContextFacts& facts) {
    std::vector<ContextEntry> menu;
    // A separator goes in only when a group with items follows one.
    bool separator_due = false;
    const auto add = [&](ContextItem item, std::size_t guess = 0) {
        if (separator_due) menu.push_back({ContextItem::separator, 0});
        separator_due = false;
        menu.push_back({item, guess});
    };
    const auto end_group = [&] { separator_due = !menu.empty(); };

    // Suggestions first, where the user is about to correct a word.
    if (facts.editable && facts.misspelled) {
        for (std::size_t guess = 0; guess < facts.guesses; ++guess) add(ContextItem::spelling_guess, guess);
        if (facts.guesses == 0) add(ContextItem::no_guesses);
    }
    end_group();
    if (facts.editable) {
        add(ContextItem::cut);
        add(ContextItem::copy);
        add(ContextItem::paste);
        if (facts.rich_text) add(ContextItem::paste_as_plain_text);
        end_group();
        add(ContextItem::select_all);
    } else if (facts.selection) {
        add(ContextItem::copy);
    }
    end_group();
    if (facts.link) add(ContextItem::copy_link);
    end_group();
    if (facts.image) {
        add(ContextItem::copy_image);
        add(ContextItem::copy_image_address);
    }
    end_group();
    if (facts.media == ClickedMedia::video) add(ContextItem::copy_video_address);
    if (facts.media == ClickedMedia::audio) add(ContextItem::copy_audio_address);
    end_group();
    if (facts.inspector) add(ContextItem::inspect);
    return menu;
}

}  // namespace webshell
