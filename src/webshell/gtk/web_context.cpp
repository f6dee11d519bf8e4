/*
 * Chooses between website data on disk and in memory, builds the context on that choice, then sets
 * the cookie rules and spell checking on it.
 */
#include "webshell/gtk/web_context.h"

namespace webshell::gtk {

GObjectPtr<WebKitWebContext> create_web_context(const AppDirectories& directories) {
    // Both folders are needed: with a data folder but no cache folder, everything stays in memory.
    const bool persistent = !directories.data.empty() && !directories.cache.empty();
    auto data_manager = adopt(persistent ? webkit_website_data_manager_new(
                                               "base-data-directory", directories.data.c_str(),
                                               "base-cache-directory", directories.cache.c_str(), nullptr)
                                         : webkit_website_data_manager_new_ephemeral());
    auto context = adopt(webkit_web_context_new_with_website_data_manager(data_manager.get()));
    // Borrowed from the data manager, so it is not adopted.
    WebKitCookieManager* cookies = webkit_website_data_manager_get_cookie_manager(data_manager.get());
    if (persistent) {
        GCharPtr path(g_build_filename(directories.data.c_str(), kCookieFileName, nullptr));
        // The base folders alone do not make cookies last; WebKit keeps them in memory until it is
        // given a file.
        webkit_cookie_manager_set_persistent_storage(cookies, path.get(), WEBKIT_COOKIE_PERSISTENT_STORAGE_SQLITE);
    }
    webkit_cookie_manager_set_accept_policy(cookies, WEBKIT_COOKIE_POLICY_ACCEPT_NO_THIRD_PARTY);
    // Words are checked against every dictionary installed of these; a
    // language without one is left out by the checker.
    static const gchar* const kSpellingLanguages[] = {"en_US", "fa_IR", nullptr};
    webkit_web_context_set_spell_checking_languages(context.get(), kSpellingLanguages);
    webkit_web_context_set_spell_checking_enabled(context.get(), TRUE);
    return context;
}

}  // namespace webshell::gtk
