#include "webshell/gtk/engine/web_context.h"

#include "webshell/gtk/engine/webkit_handles.h"

namespace webshell::gtk {
namespace {

constexpr guint kWebProcessMemoryLimitMb = 3072;

}  // namespace

GObjectPtr<WebKitWebContext> create_web_context(const AppFolders& folders) {
    const bool persistent = !folders.data.empty() && !folders.cache.empty();
    auto data_manager = adopt(persistent ? webkit_website_data_manager_new(
                                               "base-data-directory", folders.data.c_str(),
                                               "base-cache-directory", folders.cache.c_str(), nullptr)
                                         : webkit_website_data_manager_new_ephemeral());
    // The engine's own default never ends a web process for its memory,
    // whatever a page takes; ours frees caches from a third of 3 GB, harder
    // from half, and ends the process at 4.5 GB, which the window's recovery
    // then loads again. The memory is looked at every two seconds.
    MemoryPressureSettingsPtr memory(webkit_memory_pressure_settings_new());
    webkit_memory_pressure_settings_set_memory_limit(memory.get(), kWebProcessMemoryLimitMb);
    webkit_memory_pressure_settings_set_conservative_threshold(memory.get(), 0.33);
    webkit_memory_pressure_settings_set_strict_threshold(memory.get(), 0.5);
    webkit_memory_pressure_settings_set_kill_threshold(memory.get(), 1.5);
    webkit_memory_pressure_settings_set_poll_interval(memory.get(), 2);
    auto context =
        adopt(WEBKIT_WEB_CONTEXT(g_object_new(WEBKIT_TYPE_WEB_CONTEXT, "website-data-manager", data_manager.get(),
                                              "memory-pressure-settings", memory.get(), nullptr)));
    WebKitCookieManager* cookies = webkit_website_data_manager_get_cookie_manager(data_manager.get());
    if (persistent) {
        GCharPtr path(g_build_filename(folders.data.c_str(), kCookieFileName, nullptr));
        webkit_cookie_manager_set_persistent_storage(cookies, path.get(), WEBKIT_COOKIE_PERSISTENT_STORAGE_SQLITE);
    }
    webkit_cookie_manager_set_accept_policy(cookies, WEBKIT_COOKIE_POLICY_ACCEPT_NO_THIRD_PARTY);
    return context;
}

void start_spell_checking(WebKitWebContext* context) {
    if (webkit_web_context_get_spell_checking_enabled(context)) return;
    // Words are checked against every dictionary installed of these; a
    // language without one is left out by the checker.
    static const gchar* const kSpellingLanguages[] = {"en_US", "fa_IR", nullptr};
    webkit_web_context_set_spell_checking_languages(context, kSpellingLanguages);
    webkit_web_context_set_spell_checking_enabled(context, TRUE);
}

}  // namespace webshell::gtk
