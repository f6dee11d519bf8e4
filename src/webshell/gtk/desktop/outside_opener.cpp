#include "webshell/gtk/desktop/outside_opener.h"

#include <gio/gio.h>

#include <cstdio>
#include <memory>

#include "handles/glib_handles.h"
#include "webshell/core/text/user_texts.h"
#include "webshell/gtk/desktop/session_bus.h"

namespace webshell::gtk {
namespace {

constexpr const char* kPortalName = "org.freedesktop.portal.Desktop";
constexpr const char* kPortalPath = "/org/freedesktop/portal/desktop";
constexpr const char* kOpenUri = "org.freedesktop.portal.OpenURI";

void open_with_xdg_open(const std::string& uri) {
    // An argument vector, no shell; GLib reaps the child.
    const gchar* argv[] = {"xdg-open", uri.c_str(), nullptr};
    GError* raw = nullptr;
    if (!g_spawn_async(nullptr, const_cast<gchar**>(argv), nullptr,
                       static_cast<GSpawnFlags>(G_SPAWN_SEARCH_PATH | G_SPAWN_STDOUT_TO_DEV_NULL |
                                                G_SPAWN_STDERR_TO_DEV_NULL),
                       nullptr, nullptr, nullptr, &raw)) {
        GErrorPtr error(raw);
        std::fprintf(stderr, "%s\n", desktop_texts::cannot_open_outside(uri, error->message).c_str());
    }
}

// The address and the connection it goes on, until the portal answers.
struct Asked {
    std::string uri;
    GObjectPtr<GDBusConnection> bus;
};

void on_portal_answer(GObject* source, GAsyncResult* result, gpointer data) {
    std::unique_ptr<Asked> asked(static_cast<Asked*>(data));
    GError* raw = nullptr;
    GVariantPtr reply(g_dbus_connection_call_finish(G_DBUS_CONNECTION(source), result, &raw));
    GErrorPtr error(raw);
    // The connection was made for this one call.
    g_dbus_connection_close(asked->bus.get(), nullptr, nullptr, nullptr);
    if (reply) return;
    // No portal on this session, or it would not open this kind of address
    // (the portal takes no file: URIs here): the desktop's own opener.
    open_with_xdg_open(asked->uri);
}

}  // namespace

void open_outside(const std::string& uri, std::chrono::milliseconds call_bound) {
    connect_to_session_bus(nullptr, [uri, call_bound](Result<GObjectPtr<GDBusConnection>> bus) {
        if (!bus) return open_with_xdg_open(uri);
        // Owned by the answer's callback from here on.
        auto* asked = new Asked{uri, std::move(bus).value()};
        GVariantBuilder options;
        g_variant_builder_init(&options, G_VARIANT_TYPE_VARDICT);
        g_dbus_connection_call(asked->bus.get(), kPortalName, kPortalPath, kOpenUri, "OpenURI",
                               g_variant_new("(ssa{sv})", "", asked->uri.c_str(), &options), G_VARIANT_TYPE("(o)"),
                               G_DBUS_CALL_FLAGS_NONE, static_cast<gint>(call_bound.count()), nullptr, on_portal_answer,
                               asked);
    });
}

}  // namespace webshell::gtk
