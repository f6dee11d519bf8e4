#include "webshell/gtk/desktop/outside_opener.h"

#include <gio/gio.h>

#include <cstdio>
#include <memory>

#include "handles/glib_handles.h"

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
        std::fprintf(stderr, "cannot open %s: %s\n", uri.c_str(), error->message);
    }
}

void on_portal_answer(GObject* source, GAsyncResult* result, gpointer data) {
    std::unique_ptr<std::string> uri(static_cast<std::string*>(data));
    GError* raw = nullptr;
    GVariantPtr reply(g_dbus_connection_call_finish(G_DBUS_CONNECTION(source), result, &raw));
    if (reply) return;
    // No portal on this session, or it would not open this kind of address
    // (the portal takes no file: URIs here): the desktop's own opener.
    GErrorPtr error(raw);
    open_with_xdg_open(*uri);
}

void on_bus(GObject*, GAsyncResult* result, gpointer data) {
    std::unique_ptr<std::string> uri(static_cast<std::string*>(data));
    GError* raw = nullptr;
    auto bus = adopt(g_bus_get_finish(result, &raw));
    if (!bus) {
        GErrorPtr error(raw);
        open_with_xdg_open(*uri);
        return;
    }
    GVariantBuilder options;
    g_variant_builder_init(&options, G_VARIANT_TYPE_VARDICT);
    const std::string& address = *uri;
    g_dbus_connection_call(bus.get(), kPortalName, kPortalPath, kOpenUri, "OpenURI",
                           g_variant_new("(ssa{sv})", "", address.c_str(), &options), G_VARIANT_TYPE("(o)"),
                           G_DBUS_CALL_FLAGS_NONE, 10000, nullptr, on_portal_answer, uri.release());
}

}  // namespace

void open_outside(const std::string& uri) {
    // The session bus is reached without waiting: the first use may connect.
    g_bus_get(G_BUS_TYPE_SESSION, nullptr, on_bus, new std::string(uri));
}

}  // namespace webshell::gtk
