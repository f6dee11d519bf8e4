#include "webshell/gtk/engine/context_menu.h"

#include <glib.h>

#include <map>
#include <optional>
#include <vector>

#include "handles/glib_handles.h"
#include "webshell/core/browsing/context_menu.h"

namespace webshell::gtk {
namespace {

// The engine's stock action that carries out each of the core's items.
struct ItemAction {
    ContextItem item;
    WebKitContextMenuAction action;
};
constexpr ItemAction kItemActions[] = {
    {ContextItem::spelling_guess, WEBKIT_CONTEXT_MENU_ACTION_SPELLING_GUESS},
    {ContextItem::no_guesses, WEBKIT_CONTEXT_MENU_ACTION_NO_GUESSES_FOUND},
    {ContextItem::cut, WEBKIT_CONTEXT_MENU_ACTION_CUT},
    {ContextItem::copy, WEBKIT_CONTEXT_MENU_ACTION_COPY},
    {ContextItem::paste, WEBKIT_CONTEXT_MENU_ACTION_PASTE},
    {ContextItem::paste_as_plain_text, WEBKIT_CONTEXT_MENU_ACTION_PASTE_AS_PLAIN_TEXT},
    {ContextItem::select_all, WEBKIT_CONTEXT_MENU_ACTION_SELECT_ALL},
    {ContextItem::copy_link, WEBKIT_CONTEXT_MENU_ACTION_COPY_LINK_TO_CLIPBOARD},
    {ContextItem::copy_image, WEBKIT_CONTEXT_MENU_ACTION_COPY_IMAGE_TO_CLIPBOARD},
    {ContextItem::copy_image_address, WEBKIT_CONTEXT_MENU_ACTION_COPY_IMAGE_URL_TO_CLIPBOARD},
    {ContextItem::copy_video_address, WEBKIT_CONTEXT_MENU_ACTION_COPY_VIDEO_LINK_TO_CLIPBOARD},
    {ContextItem::copy_audio_address, WEBKIT_CONTEXT_MENU_ACTION_COPY_AUDIO_LINK_TO_CLIPBOARD},
    {ContextItem::inspect, WEBKIT_CONTEXT_MENU_ACTION_INSPECT_ELEMENT},
};

std::optional<WebKitContextMenuAction> action_of(ContextItem item) {
    for (const auto& known : kItemActions) {
        if (known.item == item) return known.action;
    }
    return std::nullopt;
}

// The items the engine put in its menu, kept while the menu is built anew:
// they carry the engine's own state (a copy without a selection is greyed
// out) and the suggestions' words, which only the engine knows.
struct EngineItems {
    std::map<WebKitContextMenuAction, GObjectPtr<WebKitContextMenuItem>> by_action;  // the first of each
    std::vector<GObjectPtr<WebKitContextMenuItem>> guesses;                          // in the checker's order
};

EngineItems take_items(WebKitContextMenu* menu) {
    EngineItems items;
    for (GList* link = webkit_context_menu_get_items(menu); link != nullptr; link = link->next) {
        auto* item = static_cast<WebKitContextMenuItem*>(link->data);
        if (webkit_context_menu_item_is_separator(item)) continue;
        const WebKitContextMenuAction action = webkit_context_menu_item_get_stock_action(item);
        if (action == WEBKIT_CONTEXT_MENU_ACTION_SPELLING_GUESS) {
            items.guesses.push_back(retain(item));
        } else if (!items.by_action.contains(action)) {
            items.by_action.emplace(action, retain(item));
        }
    }
    webkit_context_menu_remove_all(menu);
    return items;
}

// The spot's facts: the hit test's, and from the engine's own menu what only
// it tells (the word's suggestions, a field that takes formatted text, the
// kind of media).
ContextFacts facts_of(WebKitWebView* view, WebKitHitTestResult* hit, const EngineItems& items) {
    const auto offered = [&](WebKitContextMenuAction action) { return items.by_action.contains(action); };
    ContextFacts facts;
    facts.editable = webkit_hit_test_result_context_is_editable(hit) != FALSE;
    facts.rich_text = offered(WEBKIT_CONTEXT_MENU_ACTION_PASTE_AS_PLAIN_TEXT);
    facts.selection = webkit_hit_test_result_context_is_selection(hit) != FALSE;
    facts.link = webkit_hit_test_result_context_is_link(hit) != FALSE;
    facts.image = webkit_hit_test_result_context_is_image(hit) != FALSE;
    if (webkit_hit_test_result_context_is_media(hit) != FALSE) {
        facts.media = offered(WEBKIT_CONTEXT_MENU_ACTION_COPY_AUDIO_LINK_TO_CLIPBOARD) ? ClickedMedia::audio
                                                                                       : ClickedMedia::video;
    }
    facts.guesses = items.guesses.size();
    facts.misspelled = facts.guesses > 0 || offered(WEBKIT_CONTEXT_MENU_ACTION_NO_GUESSES_FOUND);
    facts.inspector = webkit_settings_get_enable_developer_extras(webkit_web_view_get_settings(view)) != FALSE;
    return facts;
}

// The core's menu in the engine's items: the engine's own where it offered
// one, else one made from the stock action, which the engine carries out
// alike.
void fill(WebKitContextMenu* menu, const std::vector<ContextEntry>& entries, const EngineItems& items) {
    for (const auto& entry : entries) {
        if (entry.item == ContextItem::separator) {
            webkit_context_menu_append(menu, webkit_context_menu_item_new_separator());
            continue;
        }
        if (entry.item == ContextItem::spelling_guess) {
            if (entry.guess < items.guesses.size()) webkit_context_menu_append(menu, items.guesses[entry.guess].get());
            continue;
        }
        const auto action = action_of(entry.item);
        if (!action) continue;
        auto engine = items.by_action.find(*action);
        webkit_context_menu_append(menu, engine != items.by_action.end()
                                             ? engine->second.get()
                                             : webkit_context_menu_item_new_from_stock_action(*action));
    }
}

gboolean on_context_menu(WebKitWebView* view, WebKitContextMenu* menu, GdkEvent*, WebKitHitTestResult* hit,
                         gpointer) {
    const EngineItems items = take_items(menu);
    fill(menu, context_menu_entries(facts_of(view, hit, items)), items);
    // TRUE shows nothing: an empty menu is no menu.
    return webkit_context_menu_get_n_items(menu) == 0 ? TRUE : FALSE;
}

}  // namespace

void limit_context_menu(WebKitWebView* view) {
    g_signal_connect(view, "context-menu", G_CALLBACK(on_context_menu), nullptr);
}

}  // namespace webshell::gtk
