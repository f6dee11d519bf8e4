/*
 * Builds the web context that views share, with its storage, memory limits and cookie rules, and
 * turns on spell checking for a context later. Storage and memory settings go in when the context
 * is constructed, while cookies are set up afterwards through the data manager.
 */
#include "webshell/gtk/engine/web_context.h"

#include <string>
#include <vector>

#include "webshell/core/engine_policy.h"
#include "webshell/gtk/engine/webkit_handles.h"

namespace webshell::gtk {

GObjectPtr<WebKitWebContext> create_web_context(const AppFolders& folders) {
    // Both folders are needed: with data set and cache empty, the session is ephemeral and nothing
    // is kept on disk.
    const bool persistent = !folders.data.empty() && !folders.cache.empty();
    auto data_manager = adopt(persistent ? webkit_website_data_manager_new(
                                               "base-data-directory", folders.data.c_str(),
                                               "base-cache-directory", folders.cache.c_str(), nullptr)
                                         : webkit_website_data_manager_new_ephemeral());
    // The web process's memory as the core decides it (engine_policy.h).
    const WebProcessMemory& limits = kEnginePolicy.memory;
    MemoryPressureSettingsPtr memory(webkit_memory_pressure_settings_new());
    webkit_memory_pressure_settings_set_memory_limit(memory.get(), limits.limit_mb);
    // The thresholds are fractions of the limit, not megabytes: 0.5 of a 1000 MB limit would be
    // 500 MB. The conservative one must lie below the strict one.
    webkit_memory_pressure_settings_set_conservative_threshold(memory.get(), limits.free_caches_from);
    webkit_memory_pressure_settings_set_strict_threshold(memory.get(), limits.free_harder_from);
    webkit_memory_pressure_settings_set_kill_threshold(memory.get(), limits.end_at);
    // The engine takes seconds, and count() passes the bare number, so looked_at_every has to be
    // counted in seconds.
    webkit_memory_pressure_settings_set_poll_interval(memory.get(),
                                                      static_cast<gdouble>(limits.looked_at_every.count()));
    // Both properties can be set only at construction, hence g_object_new. The context takes its
    // own reference to the data manager, so the local one may go at return.
    auto context =
        adopt(WEBKIT_WEB_CONTEXT(g_object_new(WEBKIT_TYPE_WEB_CONTEXT, "website-data-manager", data_manager.get(),
                                              "memory-pressure-settings", memory.get(), nullptr)));
    // Borrowed from the data manager, so it is not adopted.
    WebKitCookieManager* cookies = webkit_website_data_manager_get_cookie_manager(data_manager.get());
    if (persistent) {
        GCharPtr path(g_build_filename(folders.data.c_str(), kCookieFileName, nullptr));
        webkit_cookie_manager_set_persistent_storage(cookies, path.get(), WEBKIT_COOKIE_PERSISTENT_STORAGE_SQLITE);
    }
    // Applies to ephemeral sessions as well.
    webkit_cookie_manager_set_accept_policy(cookies, kEnginePolicy.refuse_third_party_cookies
                                                         ? WEBKIT_COOKIE_POLICY_ACCEPT_NO_THIRD_PARTY
                                                         : WEBKIT_COOKIE_POLICY_ACCEPT_ALWAYS);
    return context;
}

void start_spell_checking(WebKitWebContext* context, std::span<const std::string_view> languages) {
    // The first call wins: after one with en_US, a later one with de_DE changes nothing.
    if (webkit_web_context_get_spell_checking_enabled(context)) return;
    // A language without an installed dictionary is left out by the checker.
    std::vector<std::string> names(languages.begin(), languages.end());
    // The pointers lead into names, which gives the nul-terminated copies a string_view does not
    // promise; names must stay unchanged until the languages are set.
    std::vector<const gchar*> list;
    for (const auto& name : names) list.push_back(name.c_str());
    // The engine finds the end of the array by this null.
    list.push_back(nullptr);
    webkit_web_context_set_spell_checking_languages(context, list.data());
    webkit_web_context_set_spell_checking_enabled(context, TRUE);
}

}  // namespace webshell::gtk
