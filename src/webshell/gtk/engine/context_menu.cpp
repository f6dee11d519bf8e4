#include "webshell/gtk/engine/context_menu.h"

#include <glib.h>

#include <algorithm>
#include <iterator>

namespace webshell::gtk {
namespace {

// The engine's own items a user may keep; every other (open in a new
// window, download, save, back, reload, the media and font items) bypasses
// the window's rules or makes no sense in it.
constexpr WebKitContextMenuAction kKept[] = {
    WEBKIT_CONTEXT_MENU_ACTION_CUT,
    WEBKIT_CONTEXT_MENU_ACTION_COPY,
    WEBKIT_CONTEXT_MENU_ACTION_PASTE,
    WEBKIT_CONTEXT_MENU_ACTION_PASTE_AS_PLAIN_TEXT,
    WEBKIT_CONTEXT_MENU_ACTION_SELECT_ALL,
    WEBKIT_CONTEXT_MENU_ACTION_SPELLING_GUESS,
    WEBKIT_CONTEXT_MENU_ACTION_NO_GUESSES_FOUND,
    WEBKIT_CONTEXT_MENU_ACTION_COPY_LINK_TO_CLIPBOARD,
    WEBKIT_CONTEXT_MENU_ACTION_COPY_IMAGE_TO_CLIPBOARD,
    WEBKIT_CONTEXT_MENU_ACTION_COPY_IMAGE_URL_TO_CLIPBOARD,
    WEBKIT_CONTEXT_MENU_ACTION_COPY_VIDEO_LINK_TO_CLIPBOARD,
    WEBKIT_CONTEXT_MENU_ACTION_COPY_AUDIO_LINK_TO_CLIPBOARD,
    // Only offered by the engine when developer tools are on.
    WEBKIT_CONTEXT_MENU_ACTION_INSPECT_ELEMENT,
};

bool kept(WebKitContextMenuItem* item) {
    const WebKitContextMenuAction action = webkit_context_menu_item_get_stock_action(item);
    return std::find(std::begin(kKept), std::end(kKept), action) != std::end(kKept);
}

// Keeps the allowed items, and a separator only between two groups of them.
void limit(WebKitContextMenu* menu) {
    bool separator_due = false;
    bool any = false;
    GList* items = g_list_copy(webkit_context_menu_get_items(menu));
    for (GList* link = items; link != nullptr; link = link->next) {
        auto* item = static_cast<WebKitContextMenuItem*>(link->data);
        const bool separator = webkit_context_menu_item_is_separator(item);
        if (!separator && kept(item)) {
            separator_due = false;  // the separator kept before it now sits between two groups
            any = true;
            continue;
        }
        if (separator && any && !separator_due) {
            separator_due = true;
            continue;
        }
        webkit_context_menu_remove(menu, item);
    }
    g_list_free(items);
    // A separator left at the end belongs to no following group.
    if (separator_due) webkit_context_menu_remove(menu, webkit_context_menu_last(menu));
}

gboolean on_context_menu(WebKitWebView*, WebKitContextMenu* menu, GdkEvent*, WebKitHitTestResult*, gpointer) {
    limit(menu);
    // TRUE shows nothing: an empty menu is no menu.
    return webkit_context_menu_get_n_items(menu) == 0 ? TRUE : FALSE;
}

}  // namespace

void limit_context_menu(WebKitWebView* view) {
    g_signal_connect(view, "context-menu", G_CALLBACK(on_context_menu), nullptr);
}

}  // namespace webshell::gtk
